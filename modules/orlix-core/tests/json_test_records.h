// Small records, one per shape that the reader layer must express, and the helpers that read them in table-driven
// tests. Expected texts and positions in the tables are those of the usual strict one-pass JSON reader.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

namespace orlix::json_test {

// With a single required field, a failure can come only from the document's own type, the key or
// the text value.
struct Named {
  std::string name;
};

// The order must match names in Enum<TagCategory>, which pairs by position: Person is third and
// reads from "person", the third entry.
enum class TagCategory { Topic, Project, Person, Location, Custom };

// Required text, optional f32, required enumeration, defaulted list.
struct Tag {
  std::string name;
  // Empty both for null and for a key left out; the two cannot be told apart after reading.
  std::optional<float> confidence;
  // The initial value is no default for reading: the field is required, and input without it
  // fails.
  TagCategory category = TagCategory::Topic;
  std::vector<std::string> aliases;
};

enum class Priority { High, Medium, Low };
// Two names and one name give the shorter failure texts, "expected `yes` or `no`" and "expected
// `only`".
enum class Answer { Yes, No };
enum class Solo { Only };

// Optional fields that still take their place in the array form.
struct Item {
  std::string text;
  // Kept as plain text, so the reader does not check that it is a date.
  std::optional<std::string> due_date;
  Priority priority = Priority::High;
  std::optional<std::string> assignee;
};

// Every field defaulted, two of them to something else than zero.
struct Usage {
  std::uint64_t prompt = 0;
  std::uint64_t total = 0;
  // Empty in a fresh C++ object, but "auto" when the reader fills it in, because the default comes
  // from the Record. In the same way limit starts at 0 here and is read as 10.
  std::string mode;
  std::uint32_t limit = 0;
};

// An enumeration with a catch-all name.
enum class TopicStatus { Decided, Open, Information };

struct Topic {
  std::string title;
  // Differs from the catch-all, so an unknown name that gives Information has really been mapped
  // and not just left at the initial value.
  TopicStatus status = TopicStatus::Open;
  std::vector<std::string> outcomes;
  std::optional<std::string> owner;
};

// Defaulted fields standing before a required one.
struct Recap {
  std::string title;
  std::vector<Topic> topics;
  std::vector<std::string> decisions;
  // Required at index 3 behind two defaulted fields, so an array that ends early fails here and
  // reports length 3.
  std::string summary;
};

// A field read under two keys.
struct Exercise {
  // Optional, yet a duplicate is still refused: catalogId and catalogKey fill the same field, so
  // giving both fails even with equal values.
  std::optional<std::string> catalog_id;
  std::string name;
  bool is_custom = false;
};

// A tagged choice of records.
struct PushApplied {
  std::string object_id;
  std::int64_t cursor = 0;
};
struct PushAlreadyApplied {
  std::string object_id;
  std::int64_t cursor = 0;
};
// The only alternative with three fields. Their order is the array form's order, so ["o1",7,12]
// sets server_revision to 7 and cursor to 12.
struct PushConflict {
  std::string object_id;
  std::uint64_t server_revision = 0;
  std::int64_t cursor = 0;
};
using PushItemResult = std::variant<PushApplied, PushAlreadyApplied, PushConflict>;

// Records that refuse unknown keys.
struct Strict {
  std::int64_t id = 0;
  std::string label;
  std::optional<std::string> note;
};
struct StrictPair {
  std::int64_t id = 0;
  std::string label;
};

// A bounded list.
struct Turn {
  std::string role;
  std::string text;
};
// Parameters for BoundedList, passed as a type. Its failure text joins them as "at most 2 bounded
// test turns".
struct TestTurnLimit {
  static constexpr std::size_t max = 2;
  static constexpr std::string_view noun = "bounded test turns";
};
struct Ask {
  std::string question;
  // The optional keeps a missing list apart from an empty one.
  std::optional<std::vector<Turn>> history;
};

// A record read in object form only.
struct Envelope {
  std::string nonce;
  std::string ciphertext;
};

// One required field of any value type.
template <class T>
struct Holder {
  // The braces value-initialize v, so a number starts at zero and not with an indeterminate value.
  T v{};
};

// Any JSON value, required and optional.
struct Blob {
  // Null counts as a value here, so {"data":null} is read, while leaving the key out fails.
  json::Value data;
  std::optional<json::Value> extra;
};

// Thirteen fields, for the array-form length texts.
struct AddSetInput {
  // The order of members matters to code that builds this record by position, and the array form
  // follows the same order in the Record below.
  std::int64_t workout_id = 0;
  std::string exercise;
  std::uint32_t set_number = 0;
  std::optional<std::uint32_t> reps;
  std::optional<float> weight;
  std::string unit;
  std::optional<float> rpe;
  bool is_warmup = false;
  bool is_drop = false;
  std::optional<std::uint32_t> rest_seconds;
  std::optional<std::string> notes;
  std::optional<std::string> tempo;
  std::optional<std::string> side;
};

// Nesting records to any depth.
struct Node {
  // A vector may be declared with a type that is still incomplete, which lets Node contain itself;
  // a direct Node member could not compile.
  std::vector<Node> children;
};

// Dates and times, and a member left out when absent.
struct Stamped {
  time::Timestamp at;
  std::optional<time::Date> day;
  std::optional<time::TimeOfDay> clock;
  // Unlike day and clock, this one vanishes from the output when empty instead of being written as
  // null.
  std::optional<std::string> extension;
  double ratio = 0;
  float weight = 0;
  std::uint8_t level = 0;
};

}  // namespace orlix::json_test

namespace orlix::json {

// Specializations of Record and Enum describe a type to the readers and the writer. They must be
// declared before the first use that would instantiate the template for that type.
template <>
struct Record<json_test::Named> {
  // Appears in failure texts, as in "expected struct Named".
  static constexpr std::string_view name = "Named";
  static constexpr auto fields = std::tuple{required("name", &json_test::Named::name)};
};

template <>
struct Enum<json_test::TagCategory> {
  static constexpr std::string_view names[] = {"topic", "project", "person", "location", "custom"};
};

template <>
struct Record<json_test::Tag> {
  using T = json_test::Tag;
  static constexpr std::string_view name = "Tag";
  // The tuple order sets the positions in the array form, the order of written members and which
  // missing field is reported first. The helper sets the rule for absence: required fails,
  // optional gives nullopt, and defaulted takes a default but refuses null.
  static constexpr auto fields = std::tuple{required("name", &T::name), optional("confidence", &T::confidence),
                                            required("category", &T::category), defaulted("aliases", &T::aliases)};
};

template <>
struct Enum<json_test::Priority> {
  static constexpr std::string_view names[] = {"high", "medium", "low"};
};
template <>
struct Enum<json_test::Answer> {
  static constexpr std::string_view names[] = {"yes", "no"};
};
template <>
struct Enum<json_test::Solo> {
  static constexpr std::string_view names[] = {"only"};
};

template <>
struct Record<json_test::Item> {
  using T = json_test::Item;
  static constexpr std::string_view name = "Item";
  static constexpr auto fields = std::tuple{required("text", &T::text), optional("due_date", &T::due_date),
                                            required("priority", &T::priority), optional("assignee", &T::assignee)};
};

template <>
struct Record<json_test::Usage> {
  using T = json_test::Usage;
  static constexpr std::string_view name = "Usage";
  // The third argument is the value for a missing field; without it prompt and total become 0. So
  // {} gives mode "auto" and limit 10.
  static constexpr auto fields = std::tuple{defaulted("prompt", &T::prompt), defaulted("total", &T::total),
                                            defaulted("mode", &T::mode, "auto"), defaulted("limit", &T::limit, 10)};
};

template <>
struct Enum<json_test::TopicStatus> {
  static constexpr std::string_view names[] = {"decided", "open", "information"};
  // Unlisted names map to this value instead of failing. It is written under its own name, so the
  // original text is lost: "whatever" comes back as "information".
  static constexpr json_test::TopicStatus catch_all = json_test::TopicStatus::Information;
};

template <>
struct Record<json_test::Topic> {
  using T = json_test::Topic;
  static constexpr std::string_view name = "Topic";
  static constexpr auto fields = std::tuple{required("title", &T::title), required("status", &T::status),
                                            defaulted("outcomes", &T::outcomes), optional("owner", &T::owner)};
};

template <>
struct Record<json_test::Recap> {
  using T = json_test::Recap;
  static constexpr std::string_view name = "Recap";
  static constexpr auto fields = std::tuple{required("title", &T::title), defaulted("topics", &T::topics),
                                            defaulted("decisions", &T::decisions), required("summary", &T::summary)};
};

template <>
struct Record<json_test::Exercise> {
  using T = json_test::Exercise;
  static constexpr std::string_view name = "Exercise";
  // The second key is accepted for reading only; the field is written, and named in failures, as
  // catalogId.
  static constexpr auto fields = std::tuple{optional("catalogId", &T::catalog_id).also_accepts("catalogKey"),
                                            required("name", &T::name), required("isCustom", &T::is_custom)};
};

template <>
struct Record<json_test::PushApplied> {
  using T = json_test::PushApplied;
  static constexpr std::string_view name = "PushItemResult::Applied";
  // Used in place of "struct" and the name when a value of the wrong type or length is reported.
  static constexpr std::string_view expecting = "struct variant PushItemResult::Applied";
  static constexpr auto fields = std::tuple{required("object_id", &T::object_id), required("cursor", &T::cursor)};
};
template <>
struct Record<json_test::PushAlreadyApplied> {
  using T = json_test::PushAlreadyApplied;
  static constexpr std::string_view name = "PushItemResult::AlreadyApplied";
  static constexpr std::string_view expecting = "struct variant PushItemResult::AlreadyApplied";
  static constexpr auto fields = std::tuple{required("object_id", &T::object_id), required("cursor", &T::cursor)};
};
template <>
struct Record<json_test::PushConflict> {
  using T = json_test::PushConflict;
  static constexpr std::string_view name = "PushItemResult::Conflict";
  static constexpr std::string_view expecting = "struct variant PushItemResult::Conflict";
  static constexpr auto fields = std::tuple{required("object_id", &T::object_id),
                                            required("server_revision", &T::server_revision),
                                            required("cursor", &T::cursor)};
};
template <>
struct Choice<json_test::PushItemResult> {
  // Pairs by position with the alternatives of the variant, so the two orders must change
  // together. The entry is both the key that selects an alternative on reading and the key it is
  // written under.
  static constexpr std::string_view names[] = {"applied", "already_applied", "conflict"};
};

template <>
struct Record<json_test::Strict> {
  using T = json_test::Strict;
  static constexpr std::string_view name = "Strict";
  // Without this an unknown key is skipped together with its whole value, as Tag's cases show.
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields =
      std::tuple{required("id", &T::id), required("label", &T::label), optional("note", &T::note)};
};
template <>
struct Record<json_test::StrictPair> {
  using T = json_test::StrictPair;
  static constexpr std::string_view name = "StrictPair";
  // Two fields give the text "expected `id` or `label`", where three give "expected one of".
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{required("id", &T::id), required("label", &T::label)};
};

template <>
struct Record<json_test::Turn> {
  using T = json_test::Turn;
  static constexpr std::string_view name = "Turn";
  static constexpr auto fields = std::tuple{required("role", &T::role), required("text", &T::text)};
};
template <>
struct Record<json_test::Ask> {
  using T = json_test::Ask;
  static constexpr std::string_view name = "Ask";
  // The history field replaces the usual list reader with BoundedList, while defaulted still
  // covers the missing key.
  static constexpr auto fields =
      std::tuple{required("question", &T::question),
                 defaulted("history", &T::history).read_with<BoundedList<json_test::TestTurnLimit>>()};
};

template <>
struct Record<json_test::Envelope> {
  using T = json_test::Envelope;
  static constexpr std::string_view name = "Envelope";
  // Turns off the array form for both readers, so ["n","c"] is refused though it has the right
  // number of strings.
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{required("nonce", &T::nonce), required("ciphertext", &T::ciphertext)};
};

// A partial specialization, so one description serves Holder of any V that the readers support.
template <class V>
struct Record<json_test::Holder<V>> {
  static constexpr std::string_view name = "Holder";
  static constexpr auto fields = std::tuple{required("v", &json_test::Holder<V>::v)};
};

template <>
struct Record<json_test::Blob> {
  using T = json_test::Blob;
  static constexpr std::string_view name = "Blob";
  static constexpr auto fields = std::tuple{required("data", &T::data), optional("extra", &T::extra)};
};

template <>
struct Record<json_test::AddSetInput> {
  using T = json_test::AddSetInput;
  static constexpr std::string_view name = "AddSetInput";
  // Only the fields at indexes 0, 1, 2, 5, 7 and 8 are required, but none is defaulted, so an
  // array must give all thirteen. With three elements it fails at reps and reports length 3.
  static constexpr auto fields = std::tuple{
      required("workout_id", &T::workout_id), required("exercise", &T::exercise),
      required("set_number", &T::set_number), optional("reps", &T::reps), optional("weight", &T::weight),
      required("unit", &T::unit), optional("rpe", &T::rpe), required("is_warmup", &T::is_warmup),
      required("is_drop", &T::is_drop), optional("rest_seconds", &T::rest_seconds), optional("notes", &T::notes),
      optional("tempo", &T::tempo), optional("side", &T::side)};
};

template <>
struct Record<json_test::Node> {
  static constexpr std::string_view name = "Node";
  static constexpr auto fields = std::tuple{defaulted("children", &json_test::Node::children)};
};

template <>
struct Record<json_test::Stamped> {
  using T = json_test::Stamped;
  static constexpr std::string_view name = "Stamped";
  // The extension field keeps its place among the seven even though it may be missing from the
  // output.
  static constexpr auto fields =
      std::tuple{required("at", &T::at),           optional("day", &T::day),     optional("clock", &T::clock),
                 optional("extension", &T::extension).omitted_when_absent(), required("ratio", &T::ratio),
                 required("weight", &T::weight), required("level", &T::level)};
};

}  // namespace orlix::json

namespace orlix::json_test {

// The outcome of reading `input` with the text reader: "ok:" and the record written back, or "err:" and the
// failure's text with its position.
template <class T>
std::string text(std::string_view input) {
  Result<T> r = json::from_text<T>(input);
  if (r) return "ok:" + json::to_text(*r);
  // A failing row needs an error that carries a JSON error, since the pointer-like result is
  // dereferenced at once.
  return "err:" + r.error().json_error()->to_string();
}

// The same with the value reader, over `input` parsed as a json::Value first.
template <class T>
std::string value(std::string_view input) {
  // The input must be well-formed JSON, because parsing comes before the reader and its failures
  // are not part of the Result.
  Result<T> r = json::from_value<T>(json::Value::parse(input));
  if (r) return "ok:" + json::to_text(*r);
  return "err:" + r.error().json_error()->to_string();
}

// One row of a reading table.
struct ReadCase {
  const char* name;
  // A plain function pointer, so text<Tag> and value<Topic> fit the same table although they read
  // different types.
  std::string (*read)(std::string_view input);
  // The views do not own their text; the tables point them at string literals, which live as long
  // as the program.
  std::string_view input;
  std::string_view expect;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failing parameter would be shown as raw bytes.
inline void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name << " " << c.input; }

// GoogleTest needs names that are unique within an instantiation and made of letters, digits and
// underscores, so row names must keep to that.
inline std::string case_name(const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

}  // namespace orlix::json_test

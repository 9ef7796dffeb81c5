/*
 * Checks how JSON text is read into a text map and how a declared record becomes a JSON value. Two
 * sample structs get their JSON layout from Enum and Record specialisations, which have to stand
 * in orlix::json, outside the test namespace. to_text writes a record straight to text, while
 * to_value builds a json::Value first, and the tests pin where the two differ: key order and the
 * digits of 32-bit floats.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/json/convert.h"
#include "orlix/json/record.h"
#include "orlix/json/text_map.h"
#include "orlix/json/to_value.h"

namespace orlix::json_value_test {

enum class Mood { Calm, Busy };

struct Inner {
  std::optional<float> score;
  std::vector<std::uint32_t> counts;
};

struct Outer {
  std::string name;
  std::optional<std::string> note;
  std::optional<std::string> hidden;  // left out when absent
  json::TextMap labels;
  Mood mood = Mood::Calm;
  Inner inner;
  std::int64_t id = 0;
  double ratio = 0;
  time::Timestamp at;
  std::optional<json::Value> extra;
};

}  // namespace orlix::json_value_test

namespace orlix::json {

template <>
struct Enum<json_value_test::Mood> {
  // Texts stand in the order of the enumerators: Mood::Busy has the value 1 and is expected to
  // come out as "busy", the entry at index 1.
  static constexpr std::string_view names[] = {"calm", "busy"};
};

template <>
struct Record<json_value_test::Inner> {
  using T = json_value_test::Inner;
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::tuple{optional("score", &T::score), defaulted("counts", &T::counts)};
};

template <>
struct Record<json_value_test::Outer> {
  using T = json_value_test::Outer;
  static constexpr std::string_view name = "Outer";
  // note and hidden are both optional, yet an absent note is written as null while an absent
  // hidden leaves no key, because of omitted_when_absent().
  static constexpr auto fields = std::tuple{
      required("name", &T::name),   optional("note", &T::note), optional("hidden", &T::hidden).omitted_when_absent(),
      defaulted("labels", &T::labels), defaulted("mood", &T::mood), defaulted("inner", &T::inner),
      defaulted("id", &T::id),         defaulted("ratio", &T::ratio), defaulted("at", &T::at),
      optional("extra", &T::extra)};
};

}  // namespace orlix::json

namespace orlix::json_value_test {
namespace {

using namespace std::chrono_literals;

TEST(JsonTextMap, ReadsObjectsOfTextsAndWritesSortedKeys) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;
  };
  // Byte order puts S10 before S2, as '1' is below '2', and capitals before small letters. Columns
  // count from 1 and give the last byte consumed: the number in {"a":1} ends at column 6, while
  // the array is refused at column 0, before its bracket counts.
  const Case cases[] = {
      {"sorted_by_bytes", R"({"b":"2","B":"1","a":"3","S10":"x","S2":"y"})",
       R"(ok:{"B":"1","S10":"x","S2":"y","a":"3","b":"2"})"},
      {"empty", "{}", "ok:{}"},
      {"later_value_of_a_key_wins", R"({"a":"1","a":"2"})", R"(ok:{"a":"2"})"},
      {"value_not_text", R"({"a":1})", "err:invalid type: integer `1`, expected a string at line 1 column 6"},
      {"null", "null", "err:invalid type: null, expected a map at line 1 column 4"},
      {"array", R"(["a"])", "err:invalid type: sequence, expected a map at line 1 column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = json::from_text<json::TextMap>(c.input);
    const std::string got =
        read ? "ok:" + json::to_text(*read) : "err:" + read.error().json_error()->to_string();
    EXPECT_EQ(got, c.expected);
  }
}

TEST(JsonToValue, FollowsTheDeclarationsWithSortedKeysAndWidenedFloats) {
  Outer v;
  v.name = "n";
  v.labels = {{"z", "1"}, {"a", "2"}};
  v.mood = Mood::Busy;
  v.inner = {0.1F, {1, 2}};
  v.id = -3;
  v.ratio = 0.5;
  v.at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 120ms);
  v.extra = json::Value::parse(R"({"k":[null]})");
  EXPECT_EQ(json::json_value_to_string(json::to_value(v)),
            R"({"at":"2024-05-01T00:00:00.120Z","extra":{"k":[null]},"id":-3,"inner":{"counts":[1,2],)"
            R"("score":0.10000000149011612},"labels":{"a":"2","z":"1"},"mood":"busy","name":"n","note":null,"ratio":0.5})");
  // The record's own text keeps declared order and 32-bit digits.
  EXPECT_EQ(json::to_text(v.inner), R"({"score":0.1,"counts":[1,2]})");

  v.hidden = "h";
  // JSON has no number for NaN, so a score that is present but not finite is expected as null.
  v.inner.score = std::numeric_limits<float>::quiet_NaN();
  const json::Value with_hidden = json::to_value(v);
  EXPECT_EQ(with_hidden["hidden"], "h");
  EXPECT_TRUE(with_hidden["inner"]["score"].is_null());
}

}  // namespace
}  // namespace orlix::json_value_test

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json_test_records.h"
#include "orlix/json/entries.h"

namespace orlix::json_test {

// Two records flattened into one object, as a header beside its payload.
struct FlatHeader {
  std::uint16_t version = 0;
  Priority priority = Priority::High;
  std::optional<std::string> alias_id;
  std::vector<std::string> labels;
};
struct FlatBody {
  std::string nonce;
  std::string text;
};
struct Flat {
  FlatHeader header;
  FlatBody body;
};
// The kept entries themselves, written back as [key, value] pairs.
struct EntryList {
  std::vector<json::Entry> entries;
};

}  // namespace orlix::json_test

namespace orlix::json {

template <>
struct Record<json_test::FlatHeader> {
  using T = json_test::FlatHeader;
  static constexpr std::string_view name = "FlatHeader";
  static constexpr auto fields =
      std::tuple{required("version", &T::version), required("priority", &T::priority),
                 optional("aliasId", &T::alias_id).also_accepts("aliasKey"), defaulted("labels", &T::labels)};
};
template <>
struct Record<json_test::FlatBody> {
  using T = json_test::FlatBody;
  static constexpr std::string_view name = "FlatBody";
  static constexpr auto fields = std::tuple{required("nonce", &T::nonce), required("text", &T::text)};
};
template <>
struct Codec<json_test::Flat> {
  static bool read(Reader& r, json_test::Flat& out) {
    std::vector<Entry> entries;
    return read_entries(r, "struct Flat", entries) && take_record(r, entries, out.header) &&
           take_record(r, entries, out.body);
  }
  static void write(std::string& out, const json_test::Flat& v) {
    ObjectWriter o(out);
    write_fields(o, v.header);
    write_fields(o, v.body);
    o.close();
  }
};

template <>
struct Codec<json_test::EntryList> {
  static bool read(Reader& r, json_test::EntryList& out) { return read_entries(r, "a map", out.entries); }
  static void write(std::string& out, const json_test::EntryList& v) {
    out += '[';
    for (const Entry& e : v.entries) {
      if (out.back() != '[') out += ',';
      out += '[';
      write_string(out, e.key);
      out += ',';
      json_value_write_compact(out, e.value);
      out += ']';
    }
    out += ']';
  }
};

}  // namespace orlix::json

namespace orlix::json_test {
namespace {

class JsonEntries : public ::testing::TestWithParam<ReadCase> {};
TEST_P(JsonEntries, ReadAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

const ReadCase kEntryCases[] = {
    {"both_parts", text<Flat>, R"({"version":1,"priority":"low","nonce":"n","text":"t"})",
     R"(ok:{"version":1,"priority":"low","aliasId":null,"labels":[],"nonce":"n","text":"t"})"},
    {"keys_in_any_order", text<Flat>, R"({"text":"t","labels":["a"],"nonce":"n","priority":{"medium":null},"version":2})",
     R"(ok:{"version":2,"priority":"medium","aliasId":null,"labels":["a"],"nonce":"n","text":"t"})"},
    {"unknown_keys_dropped", text<Flat>, R"({"x":{"a":[1,2]},"version":1,"priority":"low","nonce":"n","text":"t","y":null})",
     R"(ok:{"version":1,"priority":"low","aliasId":null,"labels":[],"nonce":"n","text":"t"})"},
    {"second_key", text<Flat>, R"({"aliasKey":"k","version":1,"priority":"low","nonce":"n","text":"t"})",
     R"(ok:{"version":1,"priority":"low","aliasId":"k","labels":[],"nonce":"n","text":"t"})"},
    {"both_keys_duplicate", text<Flat>, R"({"aliasKey":"k","aliasId":"k","version":1,"priority":"low","nonce":"n","text":"t"})",
     R"(err:duplicate field `aliasId` at line 1 column 82)"},
    {"duplicate_of_equal_values", text<Flat>, R"({"version":1,"priority":"low","nonce":"n","nonce":"n","text":"t"})",
     R"(err:duplicate field `nonce` at line 1 column 65)"},
    {"first_part_fails_first", text<Flat>, R"({"text":"t","priority":"low"})",
     R"(err:missing field `version` at line 1 column 29)"},
    {"missing_in_declared_order", text<Flat>, R"({"nonce":"n"})", R"(err:missing field `version` at line 1 column 13)"},
    {"missing_of_second_part", text<Flat>, R"({"version":1,"priority":"low","text":"t"})",
     R"(err:missing field `nonce` at line 1 column 41)"},
    {"bad_value_before_later_duplicate", text<Flat>, R"({"version":-1,"version":1})",
     R"(err:invalid value: integer `-1`, expected u16 at line 1 column 26)"},
    {"defaulted_refuses_null", text<Flat>, R"({"version":1,"priority":"low","labels":null,"nonce":"n","text":"t"})",
     R"(err:invalid type: null, expected a sequence at line 1 column 67)"},
    {"enumeration_unknown", text<Flat>, R"({"version":1,"priority":"High","nonce":"n","text":"t"})",
     R"(err:unknown variant `High`, expected one of `high`, `medium`, `low` at line 1 column 54)"},
    {"array_refused", text<Flat>, R"([1,"low","n","t"])", R"(err:invalid type: sequence, expected struct Flat at line 1 column 0)"},
    {"malformed_unknown_value", text<Flat>, R"({"x":[1,}")", R"(err:expected value at line 1 column 9)"},
    {"from_value", value<Flat>, R"({"version":1,"priority":"low","nonce":"n","text":"t"})",
     R"(ok:{"version":1,"priority":"low","aliasId":null,"labels":[],"nonce":"n","text":"t"})"},
    {"from_value_missing", value<Flat>, R"({"version":1,"priority":"low","text":"t"})", R"(err:missing field `nonce`)"},
    {"entries_keep_order_and_repeats", text<EntryList>, R"({"b":1,"a":{"x":null},"b":2})",
     R"(ok:[["b",1],["a",{"x":null}],["b",2]])"},
    {"entries_of_an_empty_object", text<EntryList>, R"( {} )", R"(ok:[])"},
    {"from_value_array", value<Flat>, R"([])", R"(err:invalid type: sequence, expected struct Flat)"},
};
INSTANTIATE_TEST_SUITE_P(Entries, JsonEntries, ::testing::ValuesIn(kEntryCases), case_name);

}  // namespace
}  // namespace orlix::json_test

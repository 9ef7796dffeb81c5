/*
 * Pins the exact bytes that the JSON writer produces for strings, numbers, dates, objects and
 * whole values. The low-level functions append to a string given by the caller, and ObjectWriter
 * works on such a string too: members go in call order and close() ends the object. Tables cover
 * the limits where the output changes form, and the float tests also read the text back. The last
 * tests cover helpers that turn values, lists and audio messages into JSON.
 */
#include "orlix/json/writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

namespace orlix::json {
namespace {

using namespace std::chrono_literals;

// Runs one append-style writer on a fresh string and returns what it appended, so a write can
// stand inside an EXPECT_EQ.
template <class Fn>
std::string written(Fn fn) {
  std::string out;
  fn(out);
  return out;
}

TEST(JsonWriteString, EscapesExactlyQuoteBackslashAndControls) {
  struct Case {
    const char* name;
    std::string input;
    const char* expected;
  };
  const Case cases[] = {
      {"empty", "", R"("")"},
      {"plain_run", "hello world", R"("hello world")"},
      {"quote_and_backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"named_controls", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"nul_byte", std::string("a\0b", 3), R"("a\u0000b")"},
      {"other_controls_lower_hex", "\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
      {"slash_is_raw", "a/b", R"("a/b")"},
      {"delete_is_raw", "\x7f", "\"\x7f\""},
      {"non_ascii_is_raw", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa4", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa4\""},
      {"escape_at_both_ends", "\nx\n", R"("\nx\n")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written([&](std::string& out) { write_string(out, c.input); }), c.expected);
  }
}

// A damaged stored text must not make the whole reply unreadable: every byte that belongs to no well-formed
// sequence is written as U+FFFD, the well-formed characters around it as they are.
TEST(JsonWriteString, WritesEachByteOfIllFormedUtf8AsTheReplacementCharacter) {
  constexpr std::string_view R = "\xEF\xBF\xBD";  // U+FFFD
  // Joins the parts between quotes without escaping them, so a row must spell out the expected
  // escapes itself.
  const auto quoted = [](std::initializer_list<std::string_view> parts) {
    std::string s = "\"";
    for (std::string_view p : parts) s += p;
    return s + "\"";
  };
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // The count is per byte, not per broken sequence: E2 82 without its third byte gives two
  // replacements. Overlong forms, surrogates and code points above U+10FFFF have the shape of a
  // sequence but are ill-formed, so F4 90 80 80 gives four. A bad lead must not swallow its
  // neighbour: after C3 the "(" survives.
  const Case cases[] = {
      {"lone_continuation", "a\x80z", quoted({"a", R, "z"})},
      {"two_stray_bytes_of_a_damaged_page", "\x92\x9e", quoted({R, R})},
      {"truncated_two_byte_at_end", "caf\xC3", quoted({"caf", R})},
      {"truncated_three_byte_at_end", "x\xE2\x82", quoted({"x", R, R})},
      {"truncated_four_byte_at_end", "\xF0\x9F\x8E", quoted({R, R, R})},
      {"lead_before_ascii", "\xC3(", quoted({R, "("})},
      {"overlong_slash", "\xC0\xAF", quoted({R, R})},
      {"overlong_three_byte_nul", "\xE0\x80\x80", quoted({R, R, R})},
      {"surrogate_high", "\xED\xA0\x80", quoted({R, R, R})},
      {"surrogate_low", "\xED\xBF\xBF", quoted({R, R, R})},
      {"above_u10ffff", "\xF4\x90\x80\x80", quoted({R, R, R, R})},
      {"not_a_lead_byte", "\xFF\xFE", quoted({R, R})},
      {"invalid_between_escapes", "\n\xFF\"", quoted({"\\n", R, "\\\""})},
      {"valid_kept_beside_invalid", "\xC3\xA9\xFF\xE2\x82\xAC", quoted({"\xC3\xA9", R, "\xE2\x82\xAC"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = written([&](std::string& o) { write_string(o, c.input); });
    EXPECT_EQ(out, c.expected);
    EXPECT_TRUE(nlohmann::json::accept(out));  // the strict reader accepts it
  }
}

TEST(JsonWriteString, WellFormedTextPassesByteForByte) {
  // Every scalar value's boundaries: the last of each length, the first after the surrogates and U+10FFFF.
  const std::string text =
      "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
  EXPECT_EQ(written([&](std::string& out) { write_string(out, text); }), "\"" + text + "\"");
  const nlohmann::json value = "na\xC3\xAFve \xF0\x9F\x8E\xA4";
  EXPECT_EQ(json_value_to_string(value), "\"na\xC3\xAFve \xF0\x9F\x8E\xA4\"");
}

TEST(JsonWriteString, AppendsToExistingText) {
  std::string out = "x";
  write_string(out, "y");
  EXPECT_EQ(out, R"(x"y")");
}

TEST(JsonWriteInteger, PlainDecimalAcrossTheRange) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  // The minimum has no positive counterpart in int64_t, so a writer that simply negates the value
  // before printing its digits would overflow on that row.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {1000, "1000"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(written([&](std::string& out) { write_i64(out, c.value); }), c.expected);
  }
  // This value is above the int64_t maximum and would come out as -1 if it passed through a signed
  // type.
  EXPECT_EQ(written([](std::string& out) { write_u64(out, std::numeric_limits<std::uint64_t>::max()); }),
            "18446744073709551615");
}

struct F64Case {
  const char* name;
  double value;
  const char* expected;
};

// Decimal exponents from -5 to 15 are laid out plainly and the others in scientific form: 1e15 is
// written in full, 1e16 becomes 1e+16. A plain whole number gets .0, a scientific one does not.
// 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal itself is already
// 9007199254740992.
const F64Case kF64Cases[] = {
    {"zero", 0.0, "0.0"},
    {"negative_zero", -0.0, "-0.0"},
    {"whole_gets_point_zero", 100.0, "100.0"},
    {"one", 1.0, "1.0"},
    {"negative", -2.5, "-2.5"},
    {"largest_plain_exponent", 1e15, "1000000000000000.0"},
    {"first_scientific_exponent", 1e16, "1e+16"},
    {"smallest_plain_exponent", 0.00001, "0.00001"},
    {"first_negative_scientific_exponent", 0.000001, "1e-6"},
    {"scientific_with_fraction", 1.5e-7, "1.5e-7"},
    {"largest_double", DBL_MAX, "1.7976931348623157e+308"},
    {"smallest_subnormal", 5e-324, "5e-324"},
    {"seventeen_digits_large", 123456789012345680.0, "1.2345678901234568e+17"},
    {"shortest_round_trip", 0.1 + 0.2, "0.30000000000000004"},
    {"plain_with_fraction", 1234.5678, "1234.5678"},
    {"plain_below_one", 0.000123, "0.000123"},
    {"digits_around_point", 9007199254740993.0, "9007199254740992.0"},
    {"negative_scientific", -1e100, "-1e+100"},
};

TEST(JsonWriteF64, ShortestDigitsLaidOutByExponent) {
  for (const F64Case& c : kF64Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written([&](std::string& out) { write_f64(out, c.value); }), c.expected);
  }
}

TEST(JsonWriteF32, ShortestDigitsAtSinglePrecision) {
  struct Case {
    const char* name;
    float value;
    const char* expected;
  };
  // The limits differ from the 64-bit ones: exponents -6 to 12 stay plain. The digits are the
  // fewest that read back to the same float, so a third ends after 0.33333334, where a double
  // would need more.
  const Case cases[] = {
      {"exact_half", 72.5f, "72.5"},
      {"tenth_reads_as_tenth", 0.1f, "0.1"},
      {"largest_plain_exponent", 1e12f, "1000000000000.0"},
      {"first_scientific_exponent", 1e13f, "1e+13"},
      {"smallest_plain_exponent", 0.000001f, "0.000001"},
      {"first_negative_scientific_exponent", 1e-7f, "1e-7"},
      {"zero", 0.0f, "0.0"},
      {"negative_zero", -0.0f, "-0.0"},
      {"largest_float", FLT_MAX, "3.4028235e+38"},
      {"third", 1.0f / 3.0f, "0.33333334"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written([&](std::string& out) { write_f32(out, c.value); }), c.expected);
  }
}

// Every power of ten and a few mantissas per decade must read back exactly, and switch between plain and
// scientific notation exactly at the width's exponent limits.
TEST(JsonWriteFloat, ReadsBackExactlyAcrossAllExponents) {
  for (int e = -323; e <= 308; ++e) {
    for (const char* mantissa : {"1", "2.5", "9.999", "1.2345678901234567"}) {
      const double v = std::strtod((std::string(mantissa) + "e" + std::to_string(e)).c_str(), nullptr);
      // 2.5e308 and 9.999e308 overflow to infinity, which is written as null and so cannot be read
      // back.
      if (v == 0.0 || !std::isfinite(v)) continue;
      const std::string text = written([&](std::string& out) { write_f64(out, v); });
      SCOPED_TRACE(text);
      // Exact equality is intended: the shortest digits must still identify this one double, and a
      // tolerance would hide a lost digit.
      EXPECT_EQ(std::strtod(text.c_str(), nullptr), v);
      const bool scientific = text.find('e') != std::string::npos;
      // Subnormals lose digits, so the decade of the text can differ from `e` only there.
      if (std::abs(v) >= DBL_MIN) {
        // The mantissas lie from 1 up to below 10, so e is the decimal exponent of v itself:
        // 2.5e15 must be plain and 1e16 scientific.
        EXPECT_EQ(scientific, e < -5 || e > 15);
      }
      // Plain text without a point would read as an integer, so even a whole number must carry
      // one.
      if (!scientific) {
        EXPECT_NE(text.find('.'), std::string::npos);
      }
    }
  }
  for (int e = -45; e <= 38; ++e) {
    for (const char* mantissa : {"1", "3.25", "1.2345678"}) {
      // strtof rounds straight to float; going through double could round twice and give a
      // neighbouring value.
      const float v = std::strtof((std::string(mantissa) + "e" + std::to_string(e)).c_str(), nullptr);
      if (v == 0.0f || !std::isfinite(v)) continue;
      const std::string text = written([&](std::string& out) { write_f32(out, v); });
      SCOPED_TRACE(text);
      EXPECT_EQ(std::strtof(text.c_str(), nullptr), v);
      if (std::abs(v) >= FLT_MIN) {
        EXPECT_EQ(text.find('e') != std::string::npos, e < -6 || e > 12);
      }
    }
  }
}

TEST(JsonWriteFloat, NonFiniteIsNull) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  for (double v : {std::nan(""), kInf, -kInf}) {
    EXPECT_EQ(written([&](std::string& out) { write_f64(out, v); }), "null");
  }
  for (float v : {std::nanf(""), kInfF, -kInfF}) {
    EXPECT_EQ(written([&](std::string& out) { write_f32(out, v); }), "null");
  }

  // There are two roads to null for an optional field: b and d hold a value that is not finite, e
  // holds nothing. In both cases the key is kept.
  std::string out;
  ObjectWriter obj(out);
  obj.field_f32("a", kInfF);
  obj.field_opt_f32("b", std::nanf(""));
  obj.field_f64("c", -kInf);
  obj.field_opt_f64("d", kInf);
  obj.field_opt_f64("e", std::nullopt);
  obj.close();
  EXPECT_EQ(out, R"({"a":null,"b":null,"c":null,"d":null,"e":null})");
}

TEST(JsonWriteDateTime, QuotedTextForms) {
  const time::Timestamp ts = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 8h + 30min + 120ms;
  // The fraction has three digits here, .120 and not .12; a whole second gets no fraction, as the
  // 08:30:00Z in the test of the field kinds shows.
  EXPECT_EQ(written([&](std::string& out) { write_timestamp(out, ts); }), R"("2024-05-01T08:30:00.120Z")");
  EXPECT_EQ(written([](std::string& out) { write_date(out, std::chrono::year{2024} / 2 / 29); }), R"("2024-02-29")");
  EXPECT_EQ(written([](std::string& out) { write_time(out, time::TimeOfDay{9h + 5min + 250ms}); }),
            R"("09:05:00.250")");
}

TEST(JsonObjectWriter, MembersInCallOrderWithCommas) {
  std::string out;
  ObjectWriter obj(out);
  obj.field_i64("z", -1);
  obj.field_str("a", "x");
  obj.field_bool("m", true);
  obj.close();
  EXPECT_EQ(out, R"({"z":-1,"a":"x","m":true})");

  std::string empty;
  ObjectWriter none(empty);
  none.close();
  EXPECT_EQ(empty, "{}");
}

TEST(JsonObjectWriter, EveryFieldKindPresent) {
  const std::vector<std::string> tags = {"a", "b\"c"};
  const std::vector<std::int64_t> ids = {1, -2};
  // The map iterates in key order, so a comes before b in the output although b is given first.
  const std::map<std::string, std::string> labels = {{"b", "2"}, {"a", "1"}};
  const time::Timestamp ts = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 8h + 30min;

  std::string out;
  ObjectWriter obj(out);
  obj.field_i64("i64", -9);
  obj.field_opt_i64("oi64", 9);
  obj.field_i32("i32", std::numeric_limits<std::int32_t>::min());
  obj.field_opt_i32("oi32", 3);
  obj.field_u8("u8", 255);
  obj.field_u32("u32", std::numeric_limits<std::uint32_t>::max());
  obj.field_opt_u32("ou32", 4);
  obj.field_u64("u64", 5);
  obj.field_opt_u64("ou64", 6);
  obj.field_f32("f32", 0.1f);
  obj.field_opt_f32("of32", 72.5f);
  obj.field_f64("f64", 100.0);
  obj.field_opt_f64("of64", 0.5);
  obj.field_bool("b", false);
  obj.field_opt_bool("ob", true);
  obj.field_str("s", "t");
  obj.field_opt_string("os", std::string("u"));
  obj.field_string_list("sl", tags);
  obj.field_i64_list("il", ids);
  obj.field_text_map("tm", labels);
  obj.field_opt_date("d", std::chrono::year{2024} / 1 / 2);
  obj.field_opt_time("t", time::TimeOfDay{23h + 59min + 59s});
  obj.field_datetime("dt", ts);
  obj.field_opt_datetime("odt", ts);
  // nlohmann reads a braced list of pairs with text keys as an object, so this is {"k":1} and not
  // a nested array.
  obj.field_opt_value("v", Value{{"k", 1}});
  obj.close();
  EXPECT_EQ(out,
            R"({"i64":-9,"oi64":9,"i32":-2147483648,"oi32":3,"u8":255,"u32":4294967295,"ou32":4,"u64":5,)"
            R"("ou64":6,"f32":0.1,"of32":72.5,"f64":100.0,"of64":0.5,"b":false,"ob":true,"s":"t","os":"u",)"
            R"("sl":["a","b\"c"],"il":[1,-2],"tm":{"a":"1","b":"2"},"d":"2024-01-02","t":"23:59:59",)"
            R"("dt":"2024-05-01T08:30:00Z","odt":"2024-05-01T08:30:00Z","v":{"k":1}})");
}

TEST(JsonObjectWriter, AbsentOptionalsStillWriteEveryKeyAsNull) {
  std::string out;
  ObjectWriter obj(out);
  obj.field_opt_i64("a", std::nullopt);
  obj.field_opt_i32("b", std::nullopt);
  obj.field_opt_u32("c", std::nullopt);
  obj.field_opt_u64("d", std::nullopt);
  obj.field_opt_f32("e", std::nullopt);
  obj.field_opt_f64("f", std::nullopt);
  obj.field_opt_bool("g", std::nullopt);
  obj.field_opt_string("h", std::nullopt);
  obj.field_opt_date("i", std::nullopt);
  obj.field_opt_time("j", std::nullopt);
  obj.field_opt_datetime("k", std::nullopt);
  obj.field_opt_value("l", std::nullopt);
  obj.close();
  EXPECT_EQ(out,
            R"({"a":null,"b":null,"c":null,"d":null,"e":null,"f":null,"g":null,"h":null,"i":null,"j":null,)"
            R"("k":null,"l":null})");
}

TEST(JsonObjectWriter, EmptyCollectionsAndNestedRecords) {
  std::string out;
  ObjectWriter obj(out);
  obj.field_string_list("s", {});
  obj.field_i64_list("i", {});
  obj.field_text_map("m", {});
  // key() writes the member name and returns the target string, so a nested writer continues right
  // after the colon. The inner object must be closed before the outer writer is used again, as
  // both append to the same string.
  ObjectWriter inner(obj.key("nested"));
  inner.field_i64("x", 1);
  inner.close();
  obj.key("list") += "[";
  for (int i = 0; i < 2; ++i) {
    // Separators in a hand-written list are the caller's job: each element writer starts a new
    // object and knows nothing of its siblings.
    if (i > 0) out += ',';
    ObjectWriter element(out);
    element.field_i64("n", i);
    element.close();
  }
  out += ']';
  obj.close();
  EXPECT_EQ(out, R"({"s":[],"i":[],"m":{},"nested":{"x":1},"list":[{"n":0},{"n":1}]})");
}

TEST(JsonValueCompact, WritesEveryKindWithTheWriterRules) {
  struct Case {
    const char* name;
    Value value;
    const char* expected;
  };
  // NaN fits in a Value as a float but has no JSON form, so it becomes null at writing. In the
  // nested row the keys x and y change places, since the parsed object is kept sorted, and -0.0
  // keeps both its sign and its fraction.
  const Case cases[] = {
      {"null", Value(nullptr), "null"},
      {"booleans", Value::array({true, false}), "[true,false]"},
      {"signed", Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {"unsigned", Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {"float_whole", Value(100.0), "100.0"},
      {"float_scientific", Value(1e16), "1e+16"},
      {"float_nan", Value(std::nan("")), "null"},
      {"string_escapes", Value("a\x1f/\xc3\xa9"), "\"a\\u001f/\xc3\xa9\""},
      {"empty_array", Value::array(), "[]"},
      {"empty_object", Value::object(), "{}"},
      {"nested", Value::parse(R"({"list":[1,{"y":null,"x":[]}],"n":-0.0})"),
       R"({"list":[1,{"x":[],"y":null}],"n":-0.0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json_value_to_string(c.value), c.expected);
  }
}

TEST(JsonValueCompact, ObjectKeysInAscendingByteOrder) {
  Value v = Value::object();
  // Insertion order leaves no trace in the output. A key that is a prefix of another sorts first,
  // a before aa, and capitals precede small letters, B before a.
  v["b"] = 1;
  v["a"] = 2;
  v["B"] = 3;
  v["\xc3\xa9"] = 4;  // a lead byte above 0x7f sorts after every ASCII key
  v["aa"] = 5;
  EXPECT_EQ(json_value_to_string(v), "{\"B\":3,\"a\":2,\"aa\":5,\"b\":1,\"\xc3\xa9\":4}");
}

TEST(JsonConversions, OptionalAndListHelpers) {
  // An absent value gives no text at all, while a JSON null that is present gives the text null;
  // callers must keep the two apart.
  EXPECT_EQ(value_to_json_text_opt(std::nullopt), std::nullopt);
  EXPECT_EQ(value_to_json_text_opt(Value(nullptr)), std::optional<std::string>("null"));
  EXPECT_EQ(value_to_json_text_opt(Value{{"a", 1}}), std::optional<std::string>(R"({"a":1})"));

  const std::vector<std::string> items = {"b", "a", "\n"};
  EXPECT_EQ(string_list_to_json(items), R"(["b","a","\n"])");
  EXPECT_EQ(string_list_to_json({}), "[]");

  // An absent list becomes null but an empty one stays an array, so the difference survives in the
  // value.
  EXPECT_TRUE(json_string_array_value(std::nullopt).is_null());
  EXPECT_EQ(json_string_array_value(std::vector<std::string>{}), Value::array());
  EXPECT_EQ(json_value_to_string(json_string_array_value(items)), R"(["b","a","\n"])");
}

TEST(JsonConversions, LiveTranscriptionMessages) {
  EXPECT_EQ(live_type_message_to_json("stop_recording"), R"({"type":"stop_recording"})");

  // Two 16-bit samples, 1 and -1, little-endian.
  const std::uint8_t samples[] = {0x01, 0x00, 0xFF, 0xFF};
  // Base64 packs three bytes into four characters; with four bytes the last group holds one, hence
  // the == at the end. The slashes stay unescaped.
  EXPECT_EQ(live_audio_chunk_message_to_json("audio_chunk", samples),
            R"({"type":"audio_chunk","data":{"chunk":"AQD//w=="}})");
  // No samples still gives a data object with an empty chunk, not a missing key.
  EXPECT_EQ(live_audio_chunk_message_to_json("audio_chunk", {}), R"({"type":"audio_chunk","data":{"chunk":""}})");
}

}  // namespace
}  // namespace orlix::json

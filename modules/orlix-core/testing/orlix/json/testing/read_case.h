// Reading tables for JSON records: each row reads one input with one reader and compares the outcome, rendered
// as one string, with the expected text:
//   "ok:" followed by the record written back as compact JSON (every field, in declared order), or
//   "err:" followed by the failure's text, with " at line L column C" from the text and byte readers.
//   const json::testing::ReadCase kTagCases[] = {
//       {"array_form", json::testing::read_text<Tag>, R"(["a",1,"topic"])", R"(ok:{"name":"a",...})"},
//   };
//   class TagRead : public ::testing::TestWithParam<json::testing::ReadCase> {};
//   TEST_P(TagRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }
//   INSTANTIATE_TEST_SUITE_P(Tags, TagRead, ::testing::ValuesIn(kTagCases), json::testing::case_name);
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "orlix/json/convert.h"

namespace orlix::json::testing {

template <class T>
std::string render(const Result<T>& r) {
  if (r) return "ok:" + to_text(*r);
  const JsonError* e = r.error().json_error();
  return "err:" + (e != nullptr ? e->to_string() : r.error().to_string());
}

// The text reader.
template <class T>
std::string read_text(std::string_view input) {
  return render(from_text<T>(input));
}

// The byte reader, over the input's bytes as an HTTP body would hold them.
template <class T>
std::string read_bytes(std::string_view input) {
  return render(from_bytes<T>(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size())));
}

// The value reader, over the input parsed as a json::Value first.
template <class T>
std::string read_value(std::string_view input) {
  return render(from_value<T>(Value::parse(input)));
}

struct ReadCase {
  const char* name;
  std::string (*read)(std::string_view input);
  std::string_view input;
  std::string_view expect;
};

inline void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name << " " << c.input; }

inline std::string case_name(const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

}  // namespace orlix::json::testing

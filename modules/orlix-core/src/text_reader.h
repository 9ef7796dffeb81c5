// The one-pass reader of JSON text (and of raw reply bytes: the same code over the same byte span).
// Positions follow the rule documented in orlix/json/convert.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orlix/json/reader.h"

namespace orlix::json {

class TextReader final : public Reader {
 public:
  explicit TextReader(std::string_view input) : in_(input) {}

  // After the root value: only whitespace may follow, else "trailing characters".
  bool end_document();

  bool read_string(std::string& out, std::string_view expected) override;
  bool read_bool(bool& out) override;
  bool read_number(Number& out, std::string_view expected) override;
  bool read_null(bool& was_null) override;
  bool read_unit() override;
  bool read_any(Value& out) override;
  bool read_any_keeping_last(Value& out) override;
  bool skip_value() override;

  bool begin_record(Shape& shape, std::string_view expected) override;
  bool begin_object(std::string_view expected) override;
  bool begin_array(std::string_view expected) override;
  bool next_element(bool& present) override;
  bool next_key(std::string& key, bool& present) override;
  bool begin_member_value() override;
  bool end_array() override;
  bool end_object() override;

  bool begin_enum(std::string& name, bool& object_form) override;
  bool begin_payload() override;
  bool begin_variant_record(Shape& shape, std::string_view expected) override;
  bool end_enum() override;

 protected:
  std::pair<std::size_t, std::size_t> last_byte_position() const override { return position_of(index_); }

 private:
  static constexpr int kEof = -1;

  int peek() const { return index_ < in_.size() ? static_cast<unsigned char>(in_[index_]) : kEof; }
  int next() { return index_ < in_.size() ? static_cast<unsigned char>(in_[index_++]) : kEof; }
  void eat() { ++index_; }
  int skip_whitespace();

  std::pair<std::size_t, std::size_t> position_of(std::size_t index) const;
  // A syntax failure at the last byte consumed, or at the byte only looked at.
  bool syntax_error(const char* message);
  bool peek_syntax_error(const char* message);
  // Reads the value that stands where `expected` was wanted, to describe it in the invalid-type error.
  bool peek_invalid_type(std::string_view expected);

  bool enter();  // one level deeper; fails at the depth limit
  void leave() { ++remaining_depth_; }
  bool open();  // consumes the bracket of an array or object
  bool close_array_syntax();
  bool close_object_syntax();

  bool parse_ident(std::string_view rest);
  bool parse_number(Number& out);
  bool parse_integer(bool positive, std::size_t start, Number& out);
  bool parse_after_significand(bool positive, std::uint64_t significand, std::size_t start, Number& out);
  bool parse_long_integer(bool positive, std::size_t start, Number& out);
  bool parse_decimal(bool positive, bool nonzero, std::size_t start, Number& out);
  bool parse_exponent(bool positive, bool nonzero, std::size_t start, Number& out);
  bool finish_float(bool positive, std::size_t start, Number& out);

  bool parse_str(std::string& out);  // after the opening quote
  bool parse_escape(std::string& out);
  bool decode_hex_escape(std::uint16_t& out);
  bool ignore_str();
  bool ignore_escape();
  bool ignore_number();
  bool ignore_fraction();
  bool ignore_exponent();
  bool ignore_value_impl();
  enum class RepeatedKeys { Refuse, KeepLast };
  bool parse_any(Value& out, RepeatedKeys repeated);

  std::string_view in_;
  std::size_t index_ = 0;
  // Open arrays and objects plus enumerations in object form; 128 levels fail.
  int remaining_depth_ = 128;
  // One flag per open array or object: true until its first element or member has been met.
  std::vector<bool> first_;
};

}  // namespace orlix::json

// The reader over an already parsed json::Value (the arguments of the UI's commands, stored JSON parsed
// beforehand). Same rules and texts as the text reader, without positions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/json/reader.h"

namespace orlix::json {

class ValueReader final : public Reader {
 public:
  // `root` must outlive the reader.
  explicit ValueReader(const Value& root) : current_(&root) {}

  bool read_string(std::string& out, std::string_view expected) override;
  bool read_bool(bool& out) override;
  bool read_number(Number& out, std::string_view expected) override;
  bool read_null(bool& was_null) override;
  bool read_unit() override;
  bool read_any(Value& out) override;
  // A parsed value already holds one value per key.
  bool read_any_keeping_last(Value& out) override { return read_any(out); }
  bool skip_value() override { return !failed(); }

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
  bool end_enum() override { return !failed(); }

 protected:
  std::pair<std::size_t, std::size_t> last_byte_position() const override { return {0, 0}; }

 private:
  struct Frame {
    const Value* container;
    std::size_t next_index = 0;         // arrays
    Value::const_iterator next_member;  // objects
    const Value* member_value = nullptr;
  };

  bool fail_type(std::string_view expected);
  void open(const Value& container);

  const Value* current_;  // the value the next read_* or begin_* call reads
  const Value* payload_ = nullptr;  // the value of an enumeration in object form
  std::vector<Frame> frames_;
};

}  // namespace orlix::json

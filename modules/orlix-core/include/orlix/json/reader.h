// json::Reader: a cursor over one JSON document that record readers pull values from, front to back.
// Two implementations share it, with the same acceptance rules and error texts:
//   - the text reader reads the bytes of a JSON text in one forward pass, builds nothing but the record being
//     read, skips the values of ignored keys without keeping them, and places every failure at a line and
//     column (see orlix/json/convert.h for the position rule);
//   - the value reader walks an already parsed json::Value; its failures carry no position, its objects
//     hold one value per key (so it never sees a duplicate) and give their keys in ascending byte order.
// Codecs (orlix/json/codec.h, orlix/json/record.h) are written once against this interface; a custom codec
// for an odd shape uses it the same way:
//   Reader::Shape shape;
//   if (!r.begin_record(shape, "struct Tag")) return false;
//   ... next_key / begin_member_value / read_* (object) or next_element / read_* (array) ...
//   return shape == Reader::Shape::Object ? r.end_object() : r.end_array();
// Every call returns false once reading has failed; the first failure is kept (error()) and a caller returns
// false at once, except that a container opened with begin_* is always closed with its end_* call, which
// then only places a pending failure. Not thread-safe; one reader per document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "orlix/json/json_error.h"
#include "orlix/json/value.h"

namespace orlix::json {

// A JSON number as read: non-negative integers are unsigned, negative integers signed, and everything written
// with a fraction or an exponent, -0 and integers beyond the 64-bit ranges are floats.
struct Number {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
};

class Reader {
 public:
  enum class Shape { Array, Object };

  virtual ~Reader() = default;

  // Scalars. `expected` is the wanted part of the invalid-type error ("a string", "u32", ...).
  virtual bool read_string(std::string& out, std::string_view expected) = 0;
  virtual bool read_bool(bool& out) = 0;  // wanted "a boolean"
  virtual bool read_number(Number& out, std::string_view expected) = 0;
  // Consumes a null and sets `was_null`; anything else is left for the next read.
  virtual bool read_null(bool& was_null) = 0;
  // Exactly null (the value of an enumeration name in object form); wanted "unit".
  virtual bool read_unit() = 0;
  // Any JSON value, kept whole. A key met twice in one of its objects (at any depth) fails with
  // "duplicate field `k`", placed as a record's duplicate field is.
  virtual bool read_any(Value& out) = 0;
  // As read_any, but a key met twice in one object (at any depth) keeps its last value instead of failing, as a
  // generic JSON object would: for parts of a reply that are held as free-form values first and looked into
  // afterwards.
  virtual bool read_any_keeping_last(Value& out) = 0;
  // Any well-formed JSON value, dropped (the text reader keeps nothing of it and imposes no depth limit).
  virtual bool skip_value() = 0;

  // Containers. begin_record takes an array or an object, begin_object only an object, begin_array only an
  // array; anything else fails with invalid type, wanted `expected`. Arrays and objects opened here count
  // towards the text reader's depth limit of 127.
  virtual bool begin_record(Shape& shape, std::string_view expected) = 0;
  virtual bool begin_object(std::string_view expected) = 0;
  virtual bool begin_array(std::string_view expected) = 0;
  // Moves to the next element; `present` is false (and stays false on later calls) once the array has ended.
  virtual bool next_element(bool& present) = 0;
  // Reads the next key; `present` is false once the object has ended. Call begin_member_value before its value.
  virtual bool next_key(std::string& key, bool& present) = 0;
  virtual bool begin_member_value() = 0;
  // Closes the container. The text reader refuses anything but the closing bracket (a record read from a longer
  // array fails with "trailing characters" or "trailing comma"); the value reader refuses unread elements
  // ("invalid length {n}, expected fewer elements in array"). After a failure: only places it, returns false.
  virtual bool end_array() = 0;
  virtual bool end_object() = 0;

  // Enumerations: a string `name`, or an object whose single key is `name` (`object_form`). In object form call
  // begin_payload, read the payload (read_unit for a plain name, begin_variant_record for a choice carrying a
  // record) and then end_enum. The text reader refuses other tokens with "expected value"; the value reader
  // with invalid type, wanted "string or map", and objects without exactly one key with invalid value.
  virtual bool begin_enum(std::string& name, bool& object_form) = 0;
  virtual bool begin_payload() = 0;
  // The record of a choice. Text: object or array form, wanted `expected`; value: object only, wanted
  // "struct variant". Close it with end_object or end_array.
  virtual bool begin_variant_record(Shape& shape, std::string_view expected) = 0;
  virtual bool end_enum() = 0;

  // Fails reading with `message` placed at the value just read (the text reader: its last byte). For faults of
  // a scalar: a number out of range, an unknown name, an unparsable date.
  bool fail_value(std::string message);
  // Fails reading with `message` placed when the enclosing container closes (the text reader: at the last byte
  // consumed by its end_array/end_object). For faults of a record as a whole: missing, duplicate or unknown
  // fields, too short arrays. Unplaced at the top level, the message is reported without a position.
  bool fail_record(std::string message);

  bool failed() const { return failed_; }
  const JsonError& error() const { return error_; }

 protected:
  // The line and column of the last byte consumed, as {0, 0} when the reader has no positions.
  virtual std::pair<std::size_t, std::size_t> last_byte_position() const = 0;
  // Records a failure unless one is kept already; always returns false.
  bool set_error(JsonError e);
  // Gives a pending (unplaced) failure the position of the last byte consumed.
  void place_pending_error();

 private:
  JsonError error_;
  bool failed_ = false;
};

}  // namespace orlix::json

/*
 * Walks an already parsed value tree and hands its contents out through the pull-style reader
 * calls. `current_` marks the value to be read next; next_element, begin_member_value and
 * begin_payload move it, while `frames_` keeps one cursor per open container, innermost last. The
 * reads and begin calls return false without touching their outputs once a failure is recorded.
 * For an object the order is next_key, begin_member_value, then a read, repeated until no key is
 * present, then end_object.
 */
#include "value_reader.h"

#include <iterator>

#include "orlix/json/read_errors.h"

namespace orlix::json {
namespace {

// How a value is named when it is not what was wanted. Only borrows `v`.
Unexpected describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return Unexpected::null();
    case Value::value_t::boolean: return Unexpected::boolean(v.get<bool>());
    case Value::value_t::number_unsigned: return Unexpected::unsigned_integer(v.get<std::uint64_t>());
    case Value::value_t::number_integer: {
      const auto i = v.get<std::int64_t>();
      // A non-negative integer is described as unsigned however it is stored, matching
      // read_number.
      return i >= 0 ? Unexpected::unsigned_integer(static_cast<std::uint64_t>(i)) : Unexpected::signed_integer(i);
    }
    case Value::value_t::number_float: return Unexpected::floating(v.get<double>());
    case Value::value_t::string: return Unexpected::string(v.get_ref<const std::string&>());
    case Value::value_t::object: return Unexpected::map();
    default: return Unexpected::sequence();  // arrays and binary values
  }
}

}  // namespace

bool ValueReader::fail_type(std::string_view expected) {
  return fail_value(errors::invalid_type(describe(*current_), expected));
}

bool ValueReader::read_string(std::string& out, std::string_view expected) {
  if (failed()) return false;
  if (!current_->is_string()) return fail_type(expected);
  out = current_->get_ref<const std::string&>();
  return true;
}

bool ValueReader::read_bool(bool& out) {
  if (failed()) return false;
  if (!current_->is_boolean()) return fail_type("a boolean");
  out = current_->get<bool>();
  return true;
}

bool ValueReader::read_number(Number& out, std::string_view expected) {
  if (failed()) return false;
  const Value& v = *current_;
  // Tested first because is_number_integer() is also true for unsigned values; a value above the
  // int64 maximum would otherwise be converted to a signed one.
  if (v.is_number_unsigned()) {
    out = Number{Number::Kind::Unsigned, v.get<std::uint64_t>(), 0, 0};
  } else if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    // The sign alone picks the kind: a stored 7 comes out as Unsigned, -7 as Signed.
    out = i >= 0 ? Number{Number::Kind::Unsigned, static_cast<std::uint64_t>(i), 0, 0}
                 : Number{Number::Kind::Signed, 0, i, 0};
  } else if (v.is_number_float()) {
    out = Number{Number::Kind::Float, 0, 0, v.get<double>()};
  } else {
    return fail_type(expected);
  }
  return true;
}

// Only looks: `current_` stays put, so a value that is not null can be read by the next call.
bool ValueReader::read_null(bool& was_null) {
  if (failed()) return false;
  was_null = current_->is_null();
  return true;
}

bool ValueReader::read_unit() {
  if (failed()) return false;
  return current_->is_null() || fail_type("unit");
}

bool ValueReader::read_any(Value& out) {
  if (failed()) return false;
  // Copies the whole subtree, so `out` does not depend on the tree afterwards.
  out = *current_;
  return true;
}

// The frame points into the tree instead of copying it. Only objects get a member iterator; arrays
// use the index, which starts at 0.
void ValueReader::open(const Value& container) {
  Frame frame{&container};
  if (container.is_object()) frame.next_member = container.cbegin();
  frames_.push_back(frame);
}

// Accepts both forms of a record; `shape` tells the caller whether to continue with next_element
// or next_key.
bool ValueReader::begin_record(Shape& shape, std::string_view expected) {
  if (failed()) return false;
  if (current_->is_array()) {
    shape = Shape::Array;
  } else if (current_->is_object()) {
    shape = Shape::Object;
  } else {
    return fail_type(expected);
  }
  open(*current_);
  return true;
}

bool ValueReader::begin_object(std::string_view expected) {
  if (failed()) return false;
  if (!current_->is_object()) return fail_type(expected);
  open(*current_);
  return true;
}

bool ValueReader::begin_array(std::string_view expected) {
  if (failed()) return false;
  if (!current_->is_array()) return fail_type(expected);
  open(*current_);
  return true;
}

// Unlike begin_record, takes objects only, and the error text is fixed whatever the caller
// expected.
bool ValueReader::begin_variant_record(Shape& shape, std::string_view /*expected*/) {
  if (failed()) return false;
  if (!current_->is_object()) return fail_type("struct variant");
  shape = Shape::Object;
  open(*current_);
  return true;
}

// The end of the array is a true result with `present` false; a false result means failure.
bool ValueReader::next_element(bool& present) {
  present = false;
  if (failed()) return false;
  Frame& frame = frames_.back();
  if (frame.next_index >= frame.container->size()) return true;
  current_ = &(*frame.container)[frame.next_index++];
  present = true;
  return true;
}

bool ValueReader::next_key(std::string& key, bool& present) {
  present = false;
  if (failed()) return false;
  Frame& frame = frames_.back();
  if (frame.next_member == frame.container->cend()) return true;
  key = frame.next_member.key();
  // The iterator moves on at once, so the value's address is kept for begin_member_value. A member
  // whose value is never read is thereby skipped already.
  frame.member_value = &frame.next_member.value();
  ++frame.next_member;
  present = true;
  return true;
}

// Uses the innermost frame, so it belongs after a next_key that found a key and before another
// container is opened.
bool ValueReader::begin_member_value() {
  if (failed()) return false;
  current_ = frames_.back().member_value;
  return true;
}

bool ValueReader::end_array() {
  // Copied because the pop destroys the original. The pop comes before the failure check, so the
  // frame goes even after an error; a frame must be open.
  const Frame frame = frames_.back();
  frames_.pop_back();
  if (failed()) return false;
  // Elements not yet taken are an error: stopping after 3 of 5 reports length 5, the full size.
  if (frame.next_index < frame.container->size()) {
    return fail_record(errors::invalid_length(frame.container->size(), "fewer elements in array"));
  }
  return true;
}

bool ValueReader::end_object() {
  const Frame frame = frames_.back();
  frames_.pop_back();
  if (failed()) return false;
  // Passes only when next_key has stepped over every member; the error gives the full member
  // count.
  if (frame.next_member != frame.container->cend()) {
    return fail_record(errors::invalid_length(frame.container->size(), "fewer elements in map"));
  }
  return true;
}

// A variant is either a bare string or an object with one key: "a" yields just the name, while
// {"a": 1} yields the name "a" and a payload of 1.
bool ValueReader::begin_enum(std::string& name, bool& object_form) {
  if (failed()) return false;
  if (current_->is_string()) {
    object_form = false;
    name = current_->get_ref<const std::string&>();
    return true;
  }
  if (!current_->is_object()) return fail_type("string or map");
  // Exactly one member also makes the cbegin() reads below valid.
  if (current_->size() != 1) return fail_value(errors::invalid_value(Unexpected::map(), "map with a single key"));
  object_form = true;
  name = current_->cbegin().key();
  payload_ = &current_->cbegin().value();
  return true;
}

// Valid only after begin_enum reported the object form. There is a single payload slot, so call
// this before a nested begin_enum overwrites it.
bool ValueReader::begin_payload() {
  if (failed()) return false;
  current_ = payload_;
  return true;
}

}  // namespace orlix::json

/*
 * Reads an object into a list of key and value entries, and later lets a typed reader run over one
 * kept value.
 */
#include "orlix/json/entries.h"

#include "value_reader.h"

namespace orlix::json {

bool read_entries(Reader& r, std::string_view expecting, std::vector<Entry>& out) {
  out.clear();
  if (!r.begin_object(expecting)) return false;
  for (;;) {
    Entry entry;
    bool present = false;
    // The end of the object and a failed read both leave the loop; end_object then supplies the
    // result.
    if (!r.next_key(entry.key, present) || !present) break;
    if (!r.begin_member_value() || !r.read_any(entry.value)) break;
    out.push_back(std::move(entry));
  }
  return r.end_object();
}

namespace detail {

bool read_kept_value(Reader& outer, const Value& value, ReadTarget read, void* target) {
  ValueReader inner(value);
  if (read(inner, target)) return true;
  // Just the message is passed on, without the inner line and column.
  return outer.fail_value(inner.error().message);
}

}  // namespace detail
}  // namespace orlix::json

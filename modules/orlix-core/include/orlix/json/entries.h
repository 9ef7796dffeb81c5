// Records flattened side by side into one JSON object, read in two passes: the object is first kept whole as a
// list of entries (key and value, in document order, a repeated key kept twice), then each record takes out the
// entries whose keys are its own. A custom codec of the enclosing type uses it:
//   static bool read(Reader& r, Envelope& out) {
//     std::vector<json::Entry> entries;
//     return json::read_entries(r, "struct Envelope", entries) && json::take_record(r, entries, out.header) &&
//            json::take_record(r, entries, out.payload);   // entries of no record are dropped with `entries`
//   }
//   static void write(std::string& out, const Envelope& v) {
//     json::ObjectWriter o(out); json::write_fields(o, v.header); json::write_fields(o, v.payload); o.close();
//   }
// take_record follows the object-form rules of orlix/json/record.h over the entries: unknown keys are left in
// place, a key of the record in two entries is "duplicate field `k`", values are read in document order (so a bad
// first value fails before a later duplicate), and afterwards the first required field not met, in declared order,
// is "missing field `k`". Values are read from their kept json::Value, so their failures are those of the value
// reader; every failure of take_record is placed where the object closed. Array forms are not accepted.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/json/record.h"

namespace orlix::json {

// One member of an object, kept whole.
struct Entry {
  std::string key;
  Value value;
};

// Reads an object into `out`, every member in document order. Anything but an object fails with invalid type,
// wanted `expecting`.
bool read_entries(Reader& r, std::string_view expecting, std::vector<Entry>& out);

namespace detail {

using ReadTarget = bool (*)(Reader& r, void* target);

// Reads `value` into `target` with the value reader; a failure is moved to `outer`, placed where it stands.
bool read_kept_value(Reader& outer, const Value& value, ReadTarget read, void* target);

}  // namespace detail

// Takes the entries whose keys are T's (its second keys included) out of `entries` and reads T from them.
template <detail::IsRecord T>
bool take_record(Reader& r, std::vector<Entry>& entries, T& out) {
  if (r.failed()) return false;
  std::array<bool, detail::field_count<T>> seen{};
  std::vector<Entry> rest;
  rest.reserve(entries.size());
  for (Entry& entry : entries) {
    const auto index = detail::field_index<T>(entry.key);
    if (!index) {
      rest.push_back(std::move(entry));
      continue;
    }
    if (seen[*index]) return r.fail_value(errors::duplicate_field(detail::field_keys<T>()[*index]));
    seen[*index] = true;
    const bool ok = detail::with_field<T>(*index, [&](const auto& f) {
      using F = std::remove_cvref_t<decltype(f)>;
      using M = typename F::member_type;
      detail::ReadTarget read = [](Reader& inner, void* target) { return F::via::read(inner, *static_cast<M*>(target)); };
      return detail::read_kept_value(r, entry.value, read, &(out.*(f.member)));
    });
    if (!ok) return false;
  }
  entries = std::move(rest);
  return std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        auto settle = [&](const auto& field) {
          if (seen[i++]) return true;
          switch (field.presence) {
            case Presence::Required: return r.fail_value(errors::missing_field(field.key));
            case Presence::Optional: out.*(field.member) = {}; return true;
            case Presence::Defaulted: out.*(field.member) = field.default_value(); return true;
          }
          return false;
        };
        return (settle(f) && ...);
      },
      Record<T>::fields);
}

// Writes T's members, in declared order, into an object being written by another record.
template <detail::IsRecord T>
void write_fields(ObjectWriter& object, const T& v) {
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          const auto& member = v.*(field.member);
          if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(member)>>::value) {
            if (field.omit_if_absent && !member) return;
          }
          std::remove_cvref_t<decltype(field)>::via::write(object.key(field.key), member);
        };
        (one(f), ...);
      },
      Record<T>::fields);
}

}  // namespace orlix::json

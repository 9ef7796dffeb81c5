// A typed value as a free-form json::Value, following the same declarations as the writer: a record becomes an
// object holding every declared key (an absent optional as null, or left out where the field says so), an
// enumeration its wire name, a list an array, a json::TextMap an object. Being a json::Value, the object then
// keeps and writes its keys in ascending byte order instead of the declared order.
//   json::Value v = json::to_value(metadata);
//   v["speakerNames"]["S1"] = "Ada";
// Floats are held as 64-bit numbers: a 32-bit float is widened first, so 0.9f is kept, and later written, as
// 0.8999999761581421, where json::to_text writes 0.9. A float that is not finite becomes null. Timestamps,
// dates and times of day become the texts the writer gives them.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"
#include "orlix/json/text_map.h"
#include "orlix/json/value.h"

namespace orlix::json {

template <class T>
Value to_value(const T& v);

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

inline Value float_value(double v) { return std::isfinite(v) ? Value(v) : Value(nullptr); }

}  // namespace detail

template <class T>
Value to_value(const T& v) {
  if constexpr (std::is_same_v<T, Value>) {
    return v;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Value(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return Value(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return detail::float_value(static_cast<double>(v));
  } else if constexpr (detail::JsonInteger<T>) {
    if constexpr (std::is_signed_v<T>) {
      return Value(static_cast<std::int64_t>(v));
    } else {
      return Value(static_cast<std::uint64_t>(v));
    }
  } else if constexpr (detail::IsOptional<T>::value) {
    return v ? to_value(*v) : Value(nullptr);
  } else if constexpr (detail::IsVector<T>::value) {
    Value array = Value::array();
    for (const auto& element : v) array.push_back(to_value(element));
    return array;
  } else if constexpr (std::is_same_v<T, TextMap>) {
    Value object = Value::object();
    for (const auto& [key, text] : v) object[key] = text;
    return object;
  } else if constexpr (std::is_same_v<T, time::Timestamp>) {
    return Value(time::format_timestamp(v, time::UtcDesignator::Z));
  } else if constexpr (std::is_same_v<T, time::Date>) {
    return Value(time::format_date(v));
  } else if constexpr (std::is_same_v<T, time::TimeOfDay>) {
    return Value(time::format_time(v));
  } else if constexpr (detail::IsEnum<T>) {
    return Value(std::string(enum_name(v)));
  } else {
    static_assert(detail::IsRecord<T>, "no JSON value form for this type");
    Value object = Value::object();
    std::apply(
        [&](const auto&... field) {
          auto one = [&](const auto& f) {
            const auto& member = v.*(f.member);
            if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(member)>>::value) {
              if (f.omit_if_absent && !member) return;
            }
            object[std::string(f.key)] = to_value(member);
          };
          (one(field), ...);
        },
        Record<T>::fields);
    return object;
  }
}

}  // namespace orlix::json

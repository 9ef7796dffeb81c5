// Enumerations stored as fixed lower-case texts. Each stored enumeration declares its texts next to itself,
// with a function `enum_texts` that argument-dependent lookup finds:
//   enum class ProcessingStatus { Pending, Completed };
//   inline constexpr auto kProcessingStatusTexts = db::enum_table<ProcessingStatus>(
//       "ProcessingStatus", {{ProcessingStatus::Pending, "pending"}, {ProcessingStatus::Completed, "completed"}});
//   constexpr const auto& enum_texts(ProcessingStatus) { return kProcessingStatusTexts; }
// Reading is exact: no case folding or trimming ("Completed" is not "completed").
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

#include "orlix/core/result.h"

namespace orlix::db {

template <class E>
struct EnumText {
  E value;
  std::string_view text;
};

template <class E, std::size_t N>
struct EnumTexts {
  std::string_view type_name;  // shown in read failures: "unexpected value for {type_name} enum: {text}"
  std::array<EnumText<E>, N> entries;

  // The stored text of `value`; empty only for a value outside the table, which is a programming error.
  constexpr std::string_view text(E value) const {
    for (const auto& e : entries) {
      if (e.value == value) return e.text;
    }
    return {};
  }
  constexpr std::optional<E> find(std::string_view text) const {
    for (const auto& e : entries) {
      if (e.text == text) return e.value;
    }
    return std::nullopt;
  }
};

template <class E, std::size_t N>
constexpr EnumTexts<E, N> enum_table(std::string_view type_name, const EnumText<E> (&entries)[N]) {
  EnumTexts<E, N> table{type_name, {}};
  for (std::size_t i = 0; i < N; ++i) table.entries[i] = entries[i];
  return table;
}

// An enumeration with declared stored texts.
template <class E>
concept StoredEnum = std::is_enum_v<E> && requires(E e) { enum_texts(e).find(std::string_view()); };

template <StoredEnum E>
constexpr std::string_view enum_text(E value) {
  return enum_texts(value).text(value);
}

// The Type error for a stored text that names no value.
error::Error unknown_enum_text(std::string_view type_name, std::string_view text);

// The value whose stored text is `text`; a Type error "unexpected value for {Enum} enum: {text}" otherwise.
template <StoredEnum E>
Result<E> parse_enum(std::string_view text) {
  const auto& table = enum_texts(E{});
  if (auto value = table.find(text)) return *value;
  return unknown_enum_text(table.type_name, text);
}

}  // namespace orlix::db

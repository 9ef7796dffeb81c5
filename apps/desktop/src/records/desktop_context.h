// What the front end learns of the focused application: its name and identifier (get_frontmost_app), and the
// context snapshot of the keyboard commands with the clipboard and selection texts (get_context_snapshot).
// Members are written in declared order, absent ones as null; no member is ever an empty string.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

struct FrontmostAppInfo {
  std::optional<std::string> name;
  std::optional<std::string> bundle_id;
  friend bool operator==(const FrontmostAppInfo&, const FrontmostAppInfo&) = default;
};

struct ContextSnapshot {
  FrontmostAppInfo frontmost_app;
  std::optional<std::string> clipboard_text;
  std::optional<std::string> selection_text;
  friend bool operator==(const ContextSnapshot&, const ContextSnapshot&) = default;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::FrontmostAppInfo> {
  using T = records::FrontmostAppInfo;
  static constexpr std::string_view name = "FrontmostAppInfo";
  static constexpr auto fields = std::tuple{optional("name", &T::name), optional("bundleId", &T::bundle_id)};
};

template <>
struct Record<records::ContextSnapshot> {
  using T = records::ContextSnapshot;
  static constexpr std::string_view name = "ContextSnapshot";
  static constexpr auto fields =
      std::tuple{required("frontmostApp", &T::frontmost_app), optional("clipboardText", &T::clipboard_text),
                 optional("selectionText", &T::selection_text)};
};

}  // namespace orlix::json

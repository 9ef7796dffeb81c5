// The dictation history as the front end works with it: a dictation saved by the page (with the focused
// application and the state's model), the owner's history listed and searched, pruned by age, single rows
// deleted, and the applications dictated into ranked by how often. Each operation first adopts the owner's
// legacy rows (the owner-scope claim) and then touches only rows of the signed-in owner key. Every failure is
// Store but the out-of-range cut-off (InvalidInput).
//   auto page = keyboard::list_dictations(state, {.query = "budget"});
// Block on the database (save_dictation on the display too): run them on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "keyboard/keyboard_failure.h"
#include "records/dictation_entry.h"

namespace orlix::keyboard {

inline constexpr std::uint64_t kDefaultDictationPage = 20;
inline constexpr std::uint64_t kDefaultDictationAppRows = 200;

struct SaveDictationInput {
  std::string raw_text;
  std::string formatted_text;
  std::string content_type;
  float confidence = 0.0F;  // stored as given
  std::optional<std::string> recipient;
  std::optional<std::string> subject;
  std::optional<std::string> language;
  std::optional<std::vector<std::string>> rules_applied;  // stored as a compact JSON array text
};

struct DictationPage {
  std::optional<std::uint64_t> limit;   // kDefaultDictationPage when absent
  std::optional<std::uint64_t> offset;  // 0 when absent
  std::optional<std::string> query;     // trimmed; blank means no filter; "%" and "_" are wildcards
};

// The stored entry, or the owner's same dictation (line-feed content hash) saved within the last 90 seconds.
// "Failed to save dictation: {}".
KeyboardResult<records::DictationEntry> save_dictation(const app::AppHandle& app, const SaveDictationInput& input);

// Newest first. "Failed to list dictations: {}".
KeyboardResult<std::vector<records::DictationEntry>> list_dictations(const app::AppState& state,
                                                                     const DictationPage& page);

// Deletes the rows created before now minus `days` days (a negative count reaches into the future, so every
// row goes); how many. A cut-off outside the representable time range is refused: "Failed to clear old
// dictations: the cut-off of {} days is out of range".
KeyboardResult<std::uint64_t> clear_old_dictations(const app::AppState& state, std::int64_t days);

// Whether the owner had the row `id`. "Failed to delete dictation: {}".
KeyboardResult<bool> delete_dictation(const app::AppState& state, std::int64_t id);

// The newest `limit` rows naming an application (kDefaultDictationAppRows when absent), grouped by bundle
// identifier when the row has one (an empty one is a group of its own), else by application name; each group
// named as its newest row; highest count first. "Failed to list dictation apps: {}".
KeyboardResult<std::vector<records::DictationAppSummary>> list_dictation_apps(const app::AppState& state,
                                                                              std::optional<std::uint64_t> limit);

}  // namespace orlix::keyboard

// What the front end sends with `sync_keyboard_settings`: the keyboard dictation settings of a keyboard
// extension. Read as an object (every field optional, other keys ignored) or as an array of exactly the six
// fields in this order. The desktop has no such extension, so nothing is kept.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::keyboard {

struct KeyboardSettingsSyncInput {
  std::optional<std::string> language;
  std::optional<bool> dictation_fix_grammar;
  std::optional<bool> dictation_remove_fillers;
  std::optional<bool> dictation_smart_punctuation;
  std::optional<std::string> last_transcription;
  std::optional<std::string> last_transcription_id;
};

}  // namespace orlix::keyboard

namespace orlix::json {

template <>
struct Record<keyboard::KeyboardSettingsSyncInput> {
  using T = keyboard::KeyboardSettingsSyncInput;
  static constexpr std::string_view name = "KeyboardSettingsSyncInput";
  static constexpr auto fields = std::tuple{
      optional("language", &T::language), optional("dictationFixGrammar", &T::dictation_fix_grammar),
      optional("dictationRemoveFillers", &T::dictation_remove_fillers),
      optional("dictationSmartPunctuation", &T::dictation_smart_punctuation),
      optional("lastTranscription", &T::last_transcription), optional("lastTranscriptionId", &T::last_transcription_id)};
};

}  // namespace orlix::json

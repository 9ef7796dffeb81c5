// The "language_config" of a job or a live session, from the engine's configuration.
#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::stt {

gladia::LanguageConfig GladiaEngine::build_language_config() const {
  if (config_.language) {
    const std::string_view language = text::trim_white_space(*config_.language);
    // One fixed language leaves nothing to switch between, whatever the configuration says.
    if (!language.empty()) return {.languages = std::vector{text::to_ascii_lowercase(language)}, .code_switching = false};
  }
  gladia::LanguageConfig out{.code_switching = config_.code_switching};
  if (config_.code_switching_languages) {
    std::vector<std::string> languages;
    for (const auto& entry : *config_.code_switching_languages) {
      const std::string_view trimmed = text::trim_white_space(entry);
      if (!trimmed.empty()) languages.push_back(text::to_ascii_lowercase(trimmed));
    }
    if (!languages.empty()) out.languages = std::move(languages);
  }
  return out;
}

}  // namespace orlix::stt

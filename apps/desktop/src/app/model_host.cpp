/*
 * Picks the base address for model downloads, reading the environment on each call and falling
 * back to a macro the build may define.
 */
#include "app/model_host.h"

#include <cstdlib>

#include "orlix/core/utf8.h"

#ifndef ORLIX_DEFAULT_MODEL_BASE_URL
#define ORLIX_DEFAULT_MODEL_BASE_URL "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/"
#endif

namespace orlix::app {

std::string_view default_model_base_url() { return ORLIX_DEFAULT_MODEL_BASE_URL; }

std::string model_base_url_from_environment() {
  const char* value = std::getenv("ORLIX_MODEL_BASE_URL");
  // No slash is appended, so the value must end with its own.
  if (value != nullptr && *value != '\0' && text::utf8::is_valid(value)) return value;
  return std::string(default_model_base_url());
}

}  // namespace orlix::app

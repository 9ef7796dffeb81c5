/*
 * Holds the table of known Whisper models and finds an entry by enum value, by id or by a guess
 * from a file name, and checks whether a model's file is on disk.
 */
#include "orlix/stt/whisper/whisper_model.h"

#include <string>
#include <system_error>

#include "orlix/core/ascii_case.h"

namespace orlix::stt {

namespace {

// Indexed by the enum's numeric value, so the rows must stay in the order of WhisperModel.
constexpr std::array<WhisperModelEntry, 4> kEntries = {{
    {"tiny", "Tiny", "ggml-tiny.bin", 40894464, 32.0f},
    {"base", "Base", "ggml-base.bin", 77594624, 16.0f},
    {"small", "Small", "ggml-small.bin", 255852544, 6.0f},
    {"medium", "Medium", "ggml-medium.bin", 806354944, 2.0f},
}};

}  // namespace

const WhisperModelEntry& model_entry(WhisperModel model) { return kEntries[static_cast<std::size_t>(model)]; }

std::optional<WhisperModel> model_from_str(std::string_view text) {
  for (WhisperModel model : kWhisperModels) {
    if (text::equals_ignoring_ascii_case(text, model_entry(model).id)) return model;
  }
  return std::nullopt;
}

// The first match wins, case counts, and anything unmatched is Small: "Tiny.bin" gives Small.
WhisperModel model_from_file_name(const std::filesystem::path& model_path) {
  const std::string name = model_path.filename().string();
  if (name.find("tiny") != std::string::npos) return WhisperModel::Tiny;
  if (name.find("base") != std::string::npos) return WhisperModel::Base;
  if (name.find("medium") != std::string::npos) return WhisperModel::Medium;
  return WhisperModel::Small;
}

// Any existing entry passes, a directory included; a status error counts as absent.
bool can_stat(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return false;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

bool model_exists(WhisperModel model, const std::filesystem::path& models_dir) {
  return can_stat(models_dir / model_entry(model).file_name);
}

}  // namespace orlix::stt

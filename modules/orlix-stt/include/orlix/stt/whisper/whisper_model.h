// The catalogue of local speech-model sizes, in catalogue order (tiny, base, small, medium), with their file
// names in the models folder.
//   auto model = stt::model_from_str("Base");                       // WhisperModel::Base
//   if (model && stt::model_exists(*model, layout.models_dir)) ...
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace orlix::stt {

enum class WhisperModel { Tiny, Base, Small, Medium };

struct WhisperModelEntry {
  std::string_view id;            // "tiny"
  std::string_view display_name;  // "Tiny"
  std::string_view file_name;     // "ggml-tiny.bin"
  std::uint64_t size_bytes;       // nominal, not the size on disk
  float speed_factor;
};

inline constexpr std::array<WhisperModel, 4> kWhisperModels = {WhisperModel::Tiny, WhisperModel::Base,
                                                               WhisperModel::Small, WhisperModel::Medium};

const WhisperModelEntry& model_entry(WhisperModel model);

// The model whose id equals `text` ignoring ASCII case; nothing for anything else (a larger size, "").
std::optional<WhisperModel> model_from_str(std::string_view text);

// The size a model file's name suggests: contains "tiny", else "base", else "medium"; anything else is small.
WhisperModel model_from_file_name(const std::filesystem::path& model_path);

// Whether `path` can be stat'ed (a file, a folder, anything); every failure, a NUL inside included, is false.
bool can_stat(const std::filesystem::path& path);

// Whether the model's file (or anything under that name) exists in `models_dir`; any failure counts as absent.
bool model_exists(WhisperModel model, const std::filesystem::path& models_dir);

}  // namespace orlix::stt

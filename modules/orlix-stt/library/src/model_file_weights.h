// Whether a speech-model file goes on past its vocabulary to its weights. The library loads a file that ends
// after the vocabulary as an empty model (it takes it for a test model) and then crashes inside the first
// recognition; a file must show the head of its first weight before the library may load it.
//   if (auto refused = missing_weights(path)) return *refused;   // "the model file holds no weights"
// Reads only the file's head and skips its vocabulary; blocks on the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orlix::stt {

// Nothing when the file has the model format's magic and, after its hyper-parameters, mel filters and
// vocabulary, the complete head of a first weight; "the model file holds no weights" when it ends before that.
// A file without the magic, or one that cannot be opened, is left to the library to refuse.
std::optional<std::string> missing_weights(const std::filesystem::path& model_path);

}  // namespace orlix::stt

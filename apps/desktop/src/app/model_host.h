// Where speech models and the local embedding and reranking models are downloaded from: ORLIX_MODEL_BASE_URL
// when it is set to valid text, else the build's default (the CMake setting ORLIX_DEFAULT_MODEL_BASE_URL). A
// speech model's address is this followed by its file name; a text model file's, this followed by its host
// path in the text models' catalogue (orlix/ai/model_catalogue.h).
//   auto base = app::model_base_url_from_environment();   // "https://.../resolve/main/"
#pragma once

#include <string>
#include <string_view>

namespace orlix::app {

std::string_view default_model_base_url();
std::string model_base_url_from_environment();

}  // namespace orlix::app

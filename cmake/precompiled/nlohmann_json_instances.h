// The JSON library's document type, parser and serializer, compiled once for all test binaries (in
// nlohmann_json_instances.cpp) instead of in every test file that parses or prints JSON: unoptimised and
// sanitized, they were about a sixth of a command test's compile time. The test binaries' precompiled header
// includes this file; the product's code instantiates the library as usual.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// `declaration` is `extern` for the declarations that every test file sees, and empty for the definitions.
#define ORLIX_NLOHMANN_JSON_INSTANCES(declaration)                                                               \
  declaration template class nlohmann::basic_json<>;                                                             \
  declaration template class nlohmann::detail::serializer<nlohmann::json>;                                       \
  declaration template class nlohmann::detail::lexer<nlohmann::json,                                             \
                                                     nlohmann::detail::iterator_input_adapter<const char*>>;     \
  declaration template class nlohmann::detail::parser<nlohmann::json,                                            \
                                                      nlohmann::detail::iterator_input_adapter<const char*>>;    \
  declaration template class nlohmann::detail::lexer<                                                            \
      nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;                    \
  declaration template class nlohmann::detail::parser<                                                           \
      nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;

ORLIX_NLOHMANN_JSON_INSTANCES(extern)

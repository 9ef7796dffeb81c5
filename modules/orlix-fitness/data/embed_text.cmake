# Writes a C++ source that returns the text of INPUT from FUNCTION (a qualified name), so data files are
# compiled into the program without being read at run time.
#   cmake -DINPUT=file.json -DOUTPUT=file.cpp -DNAMESPACE=a::b -DFUNCTION=name -P embed_text.cmake
file(READ "${INPUT}" content)
string(FIND "${content}" ")orlix_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n\nstd::string_view ${FUNCTION}() {\n  static constexpr std::string_view kText = R\"orlix_text(${content})orlix_text\";\n  return kText;\n}\n\n}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

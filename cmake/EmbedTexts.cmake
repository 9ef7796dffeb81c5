# Compiles text files into a library as constants, byte for byte (no line-ending or encoding change).
#
# orlix_embed_texts(<target> NAMESPACE <ns> FILES <files...>)
#   Adds to <target> a generated source defining, for each file, `extern const std::string_view <stem>;` in
#   namespace <ns>, where <stem> is the file name up to its first dot. The target declares them in a header of
#   its own. The source is regenerated whenever a file changes.
#
# Script mode (run by the build): cmake -DOUTPUT=<cpp> -DNAMESPACE=<ns> "-DFILES=<file>|<file>..." -P EmbedTexts.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  set(text "// Generated from the files named below by cmake/EmbedTexts.cmake; edit those files instead.\n")
  string(APPEND text "#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
  string(REPLACE "|" ";" files "${FILES}")
  foreach(file IN LISTS files)
    get_filename_component(stem "${file}" NAME_WE)
    get_filename_component(file_name "${file}" NAME)
    file(READ "${file}" hex HEX)
    # Characters, 24 to a line; a final NUL keeps the array non-empty for an empty file.
    string(REGEX REPLACE "(([0-9a-f][0-9a-f]){24})" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND text "\n// ${file_name}\nconstexpr char ${stem}_bytes[] = {\n${bytes}'\\0'};\n")
    string(APPEND text "extern const std::string_view ${stem}{${stem}_bytes, sizeof(${stem}_bytes) - 1};\n")
  endforeach()
  string(APPEND text "\n}  // namespace ${NAMESPACE}\n")
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

set(ORLIX_EMBED_TEXTS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(orlix_embed_texts target)
  cmake_parse_arguments(E "" "NAMESPACE" "FILES" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_texts.cpp)
  string(REPLACE ";" "|" files_arg "${E_FILES}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DNAMESPACE=${E_NAMESPACE} "-DFILES=${files_arg}"
            -P ${ORLIX_EMBED_TEXTS_SCRIPT}
    DEPENDS ${E_FILES} ${ORLIX_EMBED_TEXTS_SCRIPT}
    COMMENT "Embedding the text files of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

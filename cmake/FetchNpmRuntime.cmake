# orlix_fetch_npm_runtime(<out var> PACKAGE <name> VERSION <v> INTEGRITY <sha512-…> FOLDER <folder in package>
#                         [HEADERS <header folder in package> HEADERS_VAR <var>])
# Fetches a prebuilt native library package from the npm registry at configure time, checked against its pinned
# sha512 (scripts/fetch-npm-runtime.sh), into the build folder, and sets <out var> to the folder of its libraries
# (and <HEADERS_VAR> to the folder of the headers copied from HEADERS). A failed fetch stops the configure: the
# binaries cannot be linked without it.
function(orlix_fetch_npm_runtime out_var)
  cmake_parse_arguments(ARG "" "PACKAGE;VERSION;INTEGRITY;FOLDER;HEADERS;HEADERS_VAR" "" ${ARGN})
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" folder_name "${ARG_PACKAGE}-${ARG_VERSION}")
  set(destination "${CMAKE_BINARY_DIR}/npm-runtimes/${folder_name}")
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-npm-runtime.sh" "${ARG_PACKAGE}" "${ARG_VERSION}"
                          "${ARG_INTEGRITY}" "${ARG_FOLDER}" "${destination}" ${ARG_HEADERS}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not fetch ${ARG_PACKAGE}@${ARG_VERSION} from the npm registry (see above)")
  endif()
  set(${out_var} "${destination}/lib" PARENT_SCOPE)
  if(ARG_HEADERS_VAR)
    set(${ARG_HEADERS_VAR} "${destination}/include" PARENT_SCOPE)
  endif()
endfunction()

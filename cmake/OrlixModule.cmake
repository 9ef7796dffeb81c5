# orlix_module(<name> DEPS <targets...> [LIBS <libs...>])
#   A static library from <dir>/src/*.cpp with public headers in <dir>/include, plus, when tests are on,
#   one GoogleTest binary "<name>-tests" from <dir>/tests/*.cpp registered with CTest.
function(orlix_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_LIBS})
  orlix_tests(${name} LIBS ${name} ${M_TEST_LIBS})
endfunction()

# orlix_tests(<name> LIBS <targets...> [EXCLUDE <files...>]): "<name>-tests" from tests/*.cpp but the files
# EXCLUDE names (relative to tests/, built into a library of their own), each test registered with CTest.
function(orlix_tests name)
  cmake_parse_arguments(T "" "" "LIBS;EXCLUDE" ${ARGN})
  if(NOT ORLIX_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(excluded ${T_EXCLUDE})
    list(REMOVE_ITEM test_sources ${CMAKE_CURRENT_SOURCE_DIR}/tests/${excluded})
  endforeach()
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name}-tests ${test_sources})
  target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${name}-tests PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  orlix_test_precompiled_headers(${name}-tests)
  orlix_unoptimised_test_code(${name}-tests)
  gtest_discover_tests(${name}-tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${name})
endfunction()

# orlix_test_precompiled_headers(<target>): every test file parses GoogleTest and most parse the JSON library
# and fmt; a test binary compiles them once, into a precompiled header, instead of once per file. The header
# also declares the JSON library's parser and serializer as compiled elsewhere: one library holds them for
# every test binary.
function(orlix_test_precompiled_headers target)
  set(json_instances ${PROJECT_SOURCE_DIR}/cmake/precompiled/nlohmann_json_instances)
  if(NOT TARGET orlix-test-json-instances)
    add_library(orlix-test-json-instances STATIC ${json_instances}.cpp)
    target_link_libraries(orlix-test-json-instances PUBLIC nlohmann_json::nlohmann_json)
    orlix_unoptimised_test_code(orlix-test-json-instances)
  endif()
  target_link_libraries(${target} PRIVATE orlix-test-json-instances)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
    "${json_instances}.h" <fmt/format.h> <string> <vector> <optional> <map> <memory> <functional> <filesystem>
    <chrono>)
endfunction()

# orlix_compile_in_batches(<target>): a target's files are compiled eight to a translation unit. Most of a
# sanitized file's compile time is code generation for what every file instantiates again (the JSON library, fmt,
# spdlog, GoogleTest, the records, the fakes); a batch generates it once, which takes two to three times less time.
# The cost: the files of a batch share one scope, so file-local names (in unnamed namespaces, `static`) must differ
# between the files of one target, and namespace names are best written from `orlix::` down. A clash is a compile
# error ("redefinition of ..."), never a silent change; give the newer file's name a more specific one.
# -DORLIX_BATCHES=OFF compiles each file on its own (to time them, or to find which file a clash is in).
option(ORLIX_BATCHES "Compile the files of a target eight to a unit" ON)
# Files that see the X server's headers compile on their own: Xlib's macros ("Status", "None", "Bool") would
# reach the files after them, and the files that undo those macros would break the X headers after them.
function(orlix_compile_in_batches target)
  if(NOT ORLIX_BATCHES)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_source_file_property(generated ${source} TARGET_DIRECTORY ${target} GENERATED)
    if(generated)
      # Embedded texts, one large literal each: nothing to share with a batch.
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE source_file)
    file(STRINGS ${source_file} x_includes REGEX "#include [<\"](X11/|gdk/gdkx\\.h|.*text_window_helper_process\\.h)")
    if(x_includes)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# orlix_compile_everything_in_batches(<dir>): every library and program defined under <dir>, batched as above.
function(orlix_compile_everything_in_batches dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      orlix_compile_in_batches(${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    orlix_compile_everything_in_batches(${subdirectory})
  endforeach()
endfunction()

# orlix_unoptimised_test_code(<target>): in the sanitized build the product's code keeps -O1, which the sanitizers
# need to run at a usable speed, while the tests, fakes and test servers compile at -O0: optimising sanitized
# test code costs about a third of its compile time and saves the run almost nothing. Every check stays on.
function(orlix_unoptimised_test_code target)
  if(ORLIX_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
endfunction()

# The application's rooms: folders of apps/desktop/src that each hold one part of the domain (capture,
# enrichment, ask, ...) as a static library. A room may include headers of the rooms it depends on, directly
# or through them, and of the layers below every room (the services below: app/, cloud/, platform/, ...; the
# modules); it never includes a room above it, commands/, root/ or shell/. The build checks this on every
# change of a room's files, so an include that runs the wrong way fails the build instead of waiting for a
# link error.
#
# The services below the rooms (contracts/, platform/, the session store, the backend client, live
# transcription, the audio service and the application core) are checked the same way: each one may include
# only the services it is declared over, never a room, commands/, root/ or shell/, and every room may include
# every service. The records (src/records) are checked as a room declared before every service and room: they
# may include the modules only.
#
# orlix_room(<room> [TARGET <library>] [ROOMS <rooms below>] [LIBS <other targets>])
#   The library "orlix-<room>" (or <library>, where a module already has that name) from
#   apps/desktop/src/<room>/**/*.cpp, linked to the libraries of <rooms below> and to <other targets>;
#   <rooms below> must have been declared before.
# orlix_room_include_check(<room> FOLDER <dir> [ROOMS <rooms below>] [TARGETS <libraries>])
#   Only the include check, for a room whose libraries are declared by hand: <libraries> (by default
#   "orlix-<room>") wait for it, and each must build from sources in <dir>.
# orlix_service_include_check(<service> TARGET <library> FOLDER <dir> [BELOW <services below>])
#   The include check of a service below the rooms, whose library is <library>; <services below> must have
#   been declared before.

set(ORLIX_ROOM_FORBIDDEN_FOLDERS commands root shell CACHE INTERNAL "Folders that no room includes")

function(orlix_service_include_check service)
  cmake_parse_arguments(S "" "TARGET;FOLDER" "BELOW" ${ARGN})
  set_property(GLOBAL PROPERTY ORLIX_ROOM_TARGET_${service} ${S_TARGET})
  orlix_room_include_check(${service} FOLDER ${S_FOLDER} ROOMS ${S_BELOW})
  set_property(GLOBAL APPEND PROPERTY ORLIX_SERVICES ${service})
endfunction()

function(orlix_room_include_check room)
  cmake_parse_arguments(C "" "FOLDER" "ROOMS;TARGETS" ${ARGN})
  if(C_TARGETS)
    set_property(GLOBAL PROPERTY ORLIX_ROOM_TARGET_${room} ${C_TARGETS})
  endif()
  # Everything reachable through the rooms below, so that a room may use what its dependencies expose, and
  # the services declared so far.
  get_property(services GLOBAL PROPERTY ORLIX_SERVICES)
  set(allowed ${room} ${services})
  foreach(below IN LISTS C_ROOMS)
    get_property(reach GLOBAL PROPERTY ORLIX_ROOM_REACH_${below})
    if(NOT reach)
      message(FATAL_ERROR "Room ${room} depends on ${below}, which is not declared before it")
    endif()
    list(APPEND allowed ${reach})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY ORLIX_ROOM_REACH_${room} ${allowed})
  set_property(GLOBAL APPEND PROPERTY ORLIX_ROOMS ${room})
  set_property(GLOBAL PROPERTY ORLIX_ROOM_FOLDER_${room} ${C_FOLDER})
endfunction()

function(orlix_room room)
  cmake_parse_arguments(R "" "TARGET" "ROOMS;LIBS" ${ARGN})
  if(NOT R_TARGET)
    set(R_TARGET orlix-${room})
  endif()
  set_property(GLOBAL PROPERTY ORLIX_ROOM_TARGET_${room} ${R_TARGET})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  add_library(${R_TARGET} STATIC ${sources})
  target_include_directories(${R_TARGET} PUBLIC ${folder}/..)
  set(room_libs)
  foreach(below IN LISTS R_ROOMS)
    get_property(below_target GLOBAL PROPERTY ORLIX_ROOM_TARGET_${below})
    if(NOT below_target)
      set(below_target orlix-${below})
    endif()
    list(APPEND room_libs ${below_target})
  endforeach()
  target_link_libraries(${R_TARGET} PUBLIC ${room_libs} ${R_LIBS})
  orlix_room_include_check(${room} FOLDER ${folder} ROOMS ${R_ROOMS})
endfunction()

# A check that waits on a library built from elsewhere guards nothing of the room: the library must exist and,
# unless it is header-only, compile sources of the room's folder.
function(orlix_require_room_target room target folder)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "The include check of ${room} guards ${target}, which is not a target")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE source)
    cmake_path(IS_PREFIX folder ${source} NORMALIZE inside)
    if(inside)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "The include check of ${room} guards ${target}, which builds nothing from ${folder}")
endfunction()

# Called once every room is declared: one build step per room or service runs the include check over its
# headers and sources, and its library (or, for a header-only one, every target linking it) waits for it.
# The forbidden folders of a room are every room or service it cannot reach, plus commands/, root/ and shell/.
function(orlix_room_include_checks)
  get_property(rooms GLOBAL PROPERTY ORLIX_ROOMS)
  foreach(room IN LISTS rooms)
    get_property(reach GLOBAL PROPERTY ORLIX_ROOM_REACH_${room})
    get_property(folder GLOBAL PROPERTY ORLIX_ROOM_FOLDER_${room})
    set(forbidden ${ORLIX_ROOM_FORBIDDEN_FOLDERS})
    foreach(other IN LISTS rooms)
      if(NOT other IN_LIST reach)
        list(APPEND forbidden ${other})
      endif()
    endforeach()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
    list(FILTER files EXCLUDE REGEX "^${folder}/tests/")
    set(stamp ${CMAKE_BINARY_DIR}/room-checks/${room}.stamp)
    string(REPLACE ";" "," forbidden_arg "${forbidden}")
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DROOM=${room} -DFOLDER=${folder} -DFORBIDDEN=${forbidden_arg} -DSTAMP=${stamp}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckRoomIncludes.cmake
      DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckRoomIncludes.cmake
      COMMENT "Checking the includes of the ${room} room" VERBATIM)
    add_custom_target(orlix-${room}-include-check DEPENDS ${stamp})
    get_property(targets GLOBAL PROPERTY ORLIX_ROOM_TARGET_${room})
    if(NOT targets)
      set(targets orlix-${room})
    endif()
    foreach(target IN LISTS targets)
      orlix_require_room_target(${room} ${target} ${folder})
      add_dependencies(${target} orlix-${room}-include-check)
    endforeach()
  endforeach()
endfunction()

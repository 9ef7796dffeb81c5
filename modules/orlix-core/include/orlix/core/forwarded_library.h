// A C library loaded by its first call instead of linked: the module that uses it defines the library's own
// functions itself, each forwarding to the loaded file (SharedLibrary), so its callers keep the library's API
// while a process that never calls it never maps it (nor the libraries that it brings). The module lists the
// entry points once, as X(member, function), and loads them once per process:
//   #define ORLIX_ZLIB_ENTRY_POINTS(X) X(version, zlibVersion) X(crc, crc32)
//   ORLIX_LOADED_LIBRARY(ZlibEntryPoints, zlib, "libz.so.1", ORLIX_ZLIB_ENTRY_POINTS)
//   ORLIX_BEGIN_FORWARDING_FUNCTIONS
//   const char* zlibVersion() { return forward_or<&ZlibEntryPoints::version>(zlib(), "unknown"); }
//   ORLIX_END_FORWARDING_FUNCTIONS
#pragma once

#include <optional>
#include <string>

#include "orlix/core/shared_library.h"

// A member of the entry-point struct: a pointer of the function's own type.
#define ORLIX_ENTRY_POINT_MEMBER(member, function) decltype(&::function) member = nullptr;
// Inside the resolver given to load_entry_points: answers the function's name when the file lacks it.
#define ORLIX_RESOLVE_ENTRY_POINT(member, function) \
  if (!library.resolve(#function, entry.member)) return #function;
// Around a module's forwarding definitions. They stay out of the dynamic symbol table: a program that links GTK
// exports its symbols, and the process's other users of the same library (the toolkit, a loaded libcurl) would
// otherwise bind to these forwarders instead of the library itself.
#define ORLIX_BEGIN_FORWARDING_FUNCTIONS extern "C" { _Pragma("GCC visibility push(hidden)")
#define ORLIX_END_FORWARDING_FUNCTIONS _Pragma("GCC visibility pop") }

namespace orlix {

template <class EntryPoints>
struct LoadedEntryPoints {
  EntryPoints entry;                   // all null unless every entry point was found
  std::optional<std::string> problem;  // why the library cannot be used: the loader's message, or what it lacks
};

// Loads `file` and fills the entry points with `resolve_all(library, entry)`, which answers the name of the
// first one the file lacks, or null.
template <class EntryPoints, class ResolveAll>
LoadedEntryPoints<EntryPoints> load_entry_points(const std::string& file, ResolveAll resolve_all) {
  LoadedEntryPoints<EntryPoints> loaded;
  auto library = SharedLibrary::open(file);
  if (!library) {
    loaded.problem = library.error();
    return loaded;
  }
  EntryPoints entry;
  if (const char* missing = resolve_all(*library, entry)) {
    loaded.problem = file + " lacks " + missing;
    return loaded;
  }
  loaded.entry = entry;
  return loaded;
}

// Calls the library's `Member` with `args`, or answers `unavailable` when the library could not be loaded.
template <auto Member, class EntryPoints, class Answer, class... Args>
Answer forward_or(const LoadedEntryPoints<EntryPoints>& loaded, Answer unavailable, Args... args) {
  const auto function = loaded.entry.*Member;
  return function != nullptr ? function(args...) : unavailable;
}

// The same for the functions that answer nothing.
template <auto Member, class EntryPoints, class... Args>
void forward(const LoadedEntryPoints<EntryPoints>& loaded, Args... args) {
  const auto function = loaded.entry.*Member;
  if (function != nullptr) function(args...);
}

}  // namespace orlix

// Defines `Struct`, a member per entry point of `LIST`, and `loader()`, which loads `file` at its first call and
// answers the same LoadedEntryPoints<Struct> ever after.
#define ORLIX_LOADED_LIBRARY(Struct, loader, file, LIST)                                              \
  struct Struct {                                                                                    \
    LIST(ORLIX_ENTRY_POINT_MEMBER)                                                                   \
  };                                                                                                 \
  const ::orlix::LoadedEntryPoints<Struct>& loader() {                                               \
    static const auto loaded = ::orlix::load_entry_points<Struct>(                                   \
        file, [](const ::orlix::SharedLibrary& library, Struct& entry) -> const char* {              \
          LIST(ORLIX_RESOLVE_ENTRY_POINT)                                                            \
          return nullptr;                                                                            \
        });                                                                                          \
    return loaded;                                                                                   \
  }

// The fixed table of the 204 commands that the front end can call: their names (ASCII snake_case, 7 to 38
// bytes) and whether the dispatcher answers them on the calling thread (synchronous) or in a task of the
// runtime (asynchronous). Nothing adds, replaces or removes a command at run time; which commands have a
// handler in this build is the registry's business (registry.h).
//   if (auto index = find_command(name)) dispatch(command_table()[*index]);
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace orlix::commands {

enum class CommandMode { Synchronous, Asynchronous };

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
};

inline constexpr std::size_t kCommandCount = 204;
inline constexpr std::size_t kShortestCommandName = 7;   // add_set
inline constexpr std::size_t kLongestCommandName = 38;   // complete_keyboard_foreground_dictation

// Every command, grouped by the subsystem that handles it.
std::span<const CommandSpec, kCommandCount> command_table();

// The position of `name` in command_table(): an exact, case-sensitive match of every byte, no trimming and no
// prefix match. Allocates nothing; the name's length picks the candidates and a binary search over names of
// that length decides.
std::optional<std::size_t> find_command(std::string_view name);

}  // namespace orlix::commands

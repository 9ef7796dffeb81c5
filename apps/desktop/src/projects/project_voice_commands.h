// The project commands a spoken or typed request stands for: read from the backend's command lines, such as
//   create_project(name="Website redesign", description="Q3")
//   rename_project(from="Site", to="Website")   archive_project(name="market")
//   update_project_description(name="Website", description="New copy")
// or, when none is found, from a create-project phrase of the request itself ("Create project Alpha.",
// "Crée un projet Budget"). Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orlix::projects {

struct CreateProject {
  std::string name;
  std::optional<std::string> description;
  friend bool operator==(const CreateProject&, const CreateProject&) = default;
};
struct RenameProject {
  std::string from;
  std::string to;
  friend bool operator==(const RenameProject&, const RenameProject&) = default;
};
struct ArchiveProject {
  std::string name;
  friend bool operator==(const ArchiveProject&, const ArchiveProject&) = default;
};
struct UpdateProjectDescription {
  std::string name;
  std::string description;
  friend bool operator==(const UpdateProjectDescription&, const UpdateProjectDescription&) = default;
};

using ProjectVoiceCommand = std::variant<CreateProject, RenameProject, ArchiveProject, UpdateProjectDescription>;


// The value written `key="value"` anywhere in `line` (the first such place; the key may end a longer word),
// up to the next double quote, trimmed. None without the key, without a closing quote, or when blank.
std::optional<std::string> extract_quoted_field(std::string_view line, std::string_view key);

// The command of one line: trimmed, at least 15 bytes, starting with "create_project(", "rename_project(",
// "archive_project(" or "update_project_description(" in any ASCII case, with every required value present
// (keys as written in lower case). A create line holding "description=null" has no description.
std::optional<ProjectVoiceCommand> parse_project_voice_command(std::string_view line);

// One CreateProject named by what follows the first of "create project ", "new project ", "crée un projet ",
// "creer un projet " found in the request (ASCII case ignored), trimmed and stripped of surrounding double
// quotes, single quotes, full stops and commas, in that order; none when no phrase occurs or nothing is left.
std::vector<ProjectVoiceCommand> fallback_project_voice_commands(std::string_view text);

}  // namespace orlix::projects

/*
 * Reads project commands out of text in two ways: a command line is recognised by its opening and
 * its quoted values are cut out by key, while free text is searched for a fixed phrase and what
 * follows becomes the name. Openings and phrases are matched on an ASCII-lowercased copy, but
 * values are cut from the original, so names keep their capitals.
 */
#include "projects/project_voice_commands.h"

#include <array>

#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"

namespace orlix::projects {
namespace {

// The length of "create_project(" and "rename_project(", the shortest openings, so no shorter line
// could match.
constexpr std::size_t kShortestCommandLine = 15;

enum class CommandKind { Create, Rename, Archive, UpdateDescription };

struct CommandPrefix {
  std::string_view text;
  CommandKind kind;
};

constexpr std::array<CommandPrefix, 4> kCommandPrefixes = {{
    {"create_project(", CommandKind::Create},
    {"rename_project(", CommandKind::Rename},
    {"archive_project(", CommandKind::Archive},
    {"update_project_description(", CommandKind::UpdateDescription},
}};

// The accented phrase is split into two literals because a hex escape takes in every hex digit
// after it, and the "e" that follows is one.
constexpr std::array<std::string_view, 4> kCreatePhrases = {"create project ", "new project ",
                                                            "cr\xC3\xA9" "e un projet ", "creer un projet "};

std::optional<CommandKind> command_kind(std::string_view lowered_line) {
  for (const CommandPrefix& prefix : kCommandPrefixes) {
    if (lowered_line.starts_with(prefix.text)) return prefix.kind;
  }
  return std::nullopt;
}

std::string_view strip_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> extract_quoted_field(std::string_view line, std::string_view key) {
  const std::string opening = std::string(key) + "=\"";
  const std::size_t at = line.find(opening);
  if (at == std::string_view::npos) return std::nullopt;
  // For the key name in create_project(name="Website redesign", description="Q3"), the opening is
  // found at 15, the value starts at 21 and the quote at 37 ends it, giving 16 bytes.
  const std::size_t start = at + opening.size();
  const std::size_t end = line.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view value = text::trim_white_space(line.substr(start, end - start));
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

std::optional<ProjectVoiceCommand> parse_project_voice_command(std::string_view line) {
  const std::string_view trimmed = text::trim_white_space(line);
  if (trimmed.size() < kShortestCommandLine) return std::nullopt;
  const auto kind = command_kind(text::to_ascii_lowercase(trimmed));
  if (!kind) return std::nullopt;
  switch (*kind) {
    case CommandKind::Create: {
      auto name = extract_quoted_field(trimmed, "name");
      if (!name) return std::nullopt;
      std::optional<std::string> description;
      if (trimmed.find("description=null") == std::string_view::npos) {
        description = extract_quoted_field(trimmed, "description");
      }
      // Only the name is required: a missing or blank description still gives a command, with none
      // set.
      return CreateProject{std::move(*name), std::move(description)};
    }
    case CommandKind::Rename: {
      auto from = extract_quoted_field(trimmed, "from");
      auto to = extract_quoted_field(trimmed, "to");
      if (!from || !to) return std::nullopt;
      return RenameProject{std::move(*from), std::move(*to)};
    }
    case CommandKind::Archive: {
      auto name = extract_quoted_field(trimmed, "name");
      if (!name) return std::nullopt;
      return ArchiveProject{std::move(*name)};
    }
    case CommandKind::UpdateDescription: {
      auto name = extract_quoted_field(trimmed, "name");
      auto description = extract_quoted_field(trimmed, "description");
      if (!name || !description) return std::nullopt;
      return UpdateProjectDescription{std::move(*name), std::move(*description)};
    }
  }
  return std::nullopt;
}

std::vector<ProjectVoiceCommand> fallback_project_voice_commands(std::string_view text) {
  const std::string lowered = text::to_ascii_lowercase(text);
  for (std::string_view phrase : kCreatePhrases) {
    // Phrases are tried in table order, not by their place in the text: "new project A, create
    // project B" matches "create project " first and gives B.
    const std::size_t at = lowered.find(phrase);
    if (at == std::string::npos) continue;
    // Lowercasing ASCII keeps the byte count, so a position found in the copy fits the original
    // too.
    std::string_view name = text::trim_white_space(text.substr(at + phrase.size()));
    // A name spoken as "Alpha." inside double quotes loses the quotes first and then the full
    // stop, leaving Alpha.
    for (char c : {'"', '\'', '.', ','}) name = strip_char(name, c);
    // A matched phrase with nothing after it ends the search; later phrases are not tried.
    if (name.empty()) return {};
    return {CreateProject{std::string(name), std::nullopt}};
  }
  return {};
}

}  // namespace orlix::projects

// Reading project commands from the backend's command lines and from a create-project phrase of the request.
#include "projects/project_voice_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orlix::projects {
namespace {

using projects::extract_quoted_field;
using projects::fallback_project_voice_commands;
using projects::parse_project_voice_command;

// The key is matched as plain text with its case respected, so `Name` does not satisfy `name`, and
// the first match wins. A value that is blank after trimming, or whose closing quote is missing,
// counts as absent rather than as an empty string.
TEST(ProjectVoiceCommands, QuotedFieldsAreFoundAnywhereAndTrimmed) {
  const struct {
    std::string_view line, key;
    std::optional<std::string> value;
  } cases[] = {
      {R"(create_project(name="  Alpha "))", "name", "Alpha"},
      {R"(rename_project(from="A", photo="B"))", "to", "B"},  // "to" ends "photo"
      {R"(create_project(name="   "))", "name", std::nullopt},
      {R"(create_project(name="Alpha)", "name", std::nullopt},
      {R"(create_project(Name="Alpha"))", "name", std::nullopt},
      {R"(x(name="first", name="second"))", "name", "first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(projects::extract_quoted_field(c.line, c.key), c.value);
  }
}

// The command word matches in any letter case, but the field keys do not. Blanks around the line
// are dropped, while other leading text such as "- " means no command. A project can be created
// without a description, yet `update_project_description` needs one. An unquoted
// `description=null` wins over a quoted description earlier in the same line, leaving it unset.
TEST(ProjectVoiceCommands, CommandLinesNeedTheirPrefixAndRequiredValues) {
  const struct {
    std::string_view line;
    std::optional<projects::ProjectVoiceCommand> command;
  } cases[] = {
      {R"(  create_project(name="Website redesign", description="Q3") )",
       projects::CreateProject{"Website redesign", "Q3"}},
      {R"(CREATE_PROJECT(name="Alpha"))", projects::CreateProject{"Alpha", std::nullopt}},
      {R"(create_project(name="Alpha", description=null))", projects::CreateProject{"Alpha", std::nullopt}},
      {R"(create_project(name="Alpha", description="x", description=null))", projects::CreateProject{"Alpha", std::nullopt}},
      {R"(create_project(Name="Alpha"))", std::nullopt},
      {R"(- create_project(name="Alpha"))", std::nullopt},
      {R"(rename_project(from="Site", to="Website"))", projects::RenameProject{"Site", "Website"}},
      {R"(rename_project(from="Site"))", std::nullopt},
      {R"(rename_project(from="A", photo="B"))", projects::RenameProject{"A", "B"}},
      {R"(archive_project(name="market"))", projects::ArchiveProject{"market"}},
      {R"(update_project_description(name="Web", description="New copy"))",
       projects::UpdateProjectDescription{"Web", "New copy"}},
      {R"(update_project_description(name="Web"))", std::nullopt},
      {"create_project(", std::nullopt},     // 15 bytes, no name
      {"  archive_proj  ", std::nullopt},    // under 15 bytes once trimmed
      {"delete_project(name=\"A\")", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(projects::parse_project_voice_command(c.line), c.command);
  }
}

// The rest of the text becomes one name, so "Alpha and Beta" is not split into two projects.
// Quotes are stripped from the ends before punctuation, and only once: in `"Roadmap".` the opening
// quote goes, the closing one is shielded by the full stop, and removing that stop leaves
// `Roadmap"`. A rest made of blanks and full stops gives no command. The accented literal is cut
// in two because a hex escape would otherwise take the following `e` as another digit.
TEST(ProjectVoiceCommands, TheFallbackTakesWhatFollowsACreatePhrase) {
  const struct {
    std::string_view text;
    std::optional<std::string> name;
  } cases[] = {
      {"Create project Alpha.", "Alpha"},
      {"create project Alpha and Beta", "Alpha and Beta"},
      {"Cr\xC3\xA9" "e un projet Budget", "Budget"},
      {"creer un projet \"Maison\"", "Maison"},
      {"please create a new project, Website", std::nullopt},
      {"let us create project", std::nullopt},
      {"new project \"Roadmap\".", "Roadmap\""},  // quotes go before full stops
      {"NEW PROJECT 'Q4', ", "Q4'"},  // the single quote is stripped before the comma is
      {"create project  ...", std::nullopt},
      {"nothing here", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto commands = projects::fallback_project_voice_commands(c.text);
    // No expected name means no command at all, not a command with an empty name; `continue` also
    // keeps the empty optional from being dereferenced below.
    if (!c.name) {
      EXPECT_TRUE(commands.empty());
      continue;
    }
    // Must stop the test on a wrong count, since the next line indexes the first element.
    ASSERT_EQ(commands.size(), 1u);
    // The fallback fills in only the name; the description stays unset.
    EXPECT_EQ(commands[0], projects::ProjectVoiceCommand(projects::CreateProject{*c.name, std::nullopt}));
  }
}

}  // namespace
}  // namespace orlix::projects

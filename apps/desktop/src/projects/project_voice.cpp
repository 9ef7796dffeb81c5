/*
 * Turns request text into project commands, then runs them one after another for the account the
 * request began under. The account is noted first, the commands are found without holding the
 * session lock, and that lock is taken just before the account is compared again and the writes
 * start. Database trouble while applying becomes an unsuccessful operation in the result, not a
 * failure of the whole call.
 */
#include "projects/project_voice.h"

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "auth_store/auth_store.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/projects.h"
#include "projects/project_voice_commands.h"
#include "tasks/spoken_request_extraction.h"
#include "tasks/task_scope.h"

namespace orlix::projects {
namespace {

constexpr std::string_view kProjectsTarget = "orlix_desktop_lib::commands::projects";
constexpr std::string_view kCloudSource = "cloud-project-voice";
constexpr std::string_view kHeuristicSource = "heuristic";
// Reported as the command name of an operation whose database call failed, whichever command it
// was.
constexpr std::string_view kFailedCommand = "apply_project_voice";

// What the request was read against, copied once at the start.
struct VoiceScope {
  tasks::TaskScope account;
  std::uint64_t session_generation = 0;
};

struct FoundCommands {
  std::string_view source;
  std::vector<ProjectVoiceCommand> commands;
};

// The backend's command lines for the request; none when it cannot be asked or the call fails.
std::optional<std::vector<ProjectVoiceCommand>> cloud_commands(const app::AppState& state, std::string_view text,
                                                               std::stop_token stop) {
  auto asked = tasks::extract_spoken_request(state, text, "project_voice", stop);
  if (!asked) return std::nullopt;
  // The outer optional is empty when nothing was asked; the inner result holds the failure of a
  // call that was made. The caller gets none for both, so the failure's text is logged here or
  // lost.
  if (!*asked) {
    log::warn(kProjectsTarget,
              "Cloud project voice extraction failed; trying heuristic fallback source=cloud_project_voice error={}",
              log::untrusted(asked->error().to_string()));
    return std::nullopt;
  }
  std::vector<ProjectVoiceCommand> commands;
  for (const ai::ActionItem& item : (*asked)->action_items) {
    // A line that does not parse is skipped: three lines with one unusable give two commands. An
    // answer with no usable line gives an empty list, not none.
    if (auto command = projects::parse_project_voice_command(item.text)) commands.push_back(std::move(*command));
  }
  return commands;
}

FoundCommands find_commands(const app::AppState& state, std::string_view text, std::stop_token stop) {
  auto from_cloud = cloud_commands(state, text, stop);
  // The source says whether the backend answered, not which step found the commands: an answer
  // without usable lines keeps the cloud source even when the phrase search below supplies the
  // command.
  FoundCommands found{from_cloud ? kCloudSource : kHeuristicSource, from_cloud ? std::move(*from_cloud)
                                                                               : std::vector<ProjectVoiceCommand>()};
  if (found.commands.empty()) found.commands = projects::fallback_project_voice_commands(text);
  return found;
}

// A database call that failed: the operation's outcome is the store failure's text.
records::ProjectVoiceOperation failed_operation(const error::Error& e) {
  const ProjectFailure failure(ProjectFailureKind::Store, "Failed to apply operation: ", e);
  return {std::string(kFailedCommand), false, failure.text(), std::nullopt};
}

// Applies one command; every failure becomes the operation's outcome.
class CommandApplier {
 public:
  // Keeps references to the connection and the scope, so both must outlive the applier.
  CommandApplier(db::Connection& conn, const tasks::TaskScope& scope, const time::Clock& clock)
      : conn_(conn), scope_(scope), projects_(clock) {}

  // std::visit picks the overload by command type, so a new alternative in ProjectVoiceCommand
  // needs its own overload here before the code compiles.
  records::ProjectVoiceOperation operator()(const CreateProject& c) const {
    auto created = projects_.create(conn_, scope_.user_id, scope_.owner_key,
                                    {.name = c.name, .description = c.description});
    if (!created) return failed_operation(created.error());
    return {"create_project", true, fmt::format("Created project '{}'", created->name), created->id};
  }

  records::ProjectVoiceOperation operator()(const RenameProject& c) const {
    return change_found("rename_project", c.from, {.name = c.to}, [&](const db::project::Model& renamed) {
      return fmt::format("Renamed project '{}' to '{}'", c.from, renamed.name);
    });
  }

  records::ProjectVoiceOperation operator()(const ArchiveProject& c) const {
    return change_found("archive_project", c.name, {.status = db::ProjectStatus::Archived},
                        [](const db::project::Model& p) { return fmt::format("Archived project '{}'", p.name); });
  }

  records::ProjectVoiceOperation operator()(const UpdateProjectDescription& c) const {
    return change_found("update_project_description", c.name, {.description = c.description},
                        [](const db::project::Model& p) { return fmt::format("Updated description for '{}'", p.name); });
  }

 private:
  // Finds the project the spoken name stands for and writes `changes` to it.
  template <class Message>
  records::ProjectVoiceOperation change_found(std::string_view command, const std::string& spoken,
                                     const db::ProjectChanges& changes, Message message) const {
    // Looked up just before its own write, so a command can find a project that an earlier one in
    // the list created or renamed.
    auto found = projects_.find_by_name(conn_, scope_.user_id, scope_.owner_key, spoken);
    if (!found) return failed_operation(found.error());
    if (!*found) return {std::string(command), false, fmt::format("Project '{}' not found", spoken), std::nullopt};
    auto changed = projects_.update(conn_, scope_.user_id, scope_.owner_key, (*found)->id, changes);
    if (!changed) return failed_operation(changed.error());
    return {std::string(command), true, message(*changed), changed->id};
  }

  db::Connection& conn_;
  const tasks::TaskScope& scope_;
  db::ProjectRepository projects_;
};

std::vector<records::ProjectVoiceOperation> apply_commands(const app::AppState& state, const VoiceScope& scope,
                                                  const std::vector<ProjectVoiceCommand>& commands) {
  std::vector<records::ProjectVoiceOperation> operations;
  if (commands.empty()) return operations;
  auto conn = state.db()->acquire();
  // One failed entry per command keeps the operations in step with extracted_count: three commands
  // without a connection give three failures.
  if (!conn) return std::vector<records::ProjectVoiceOperation>(commands.size(), failed_operation(conn.error()));
  const CommandApplier apply(**conn, scope.account, state.clock());
  for (const ProjectVoiceCommand& command : commands) operations.push_back(std::visit(apply, command));
  return operations;
}

// Both values must match: the same owner key with another session generation still counts as a
// change.
bool same_account(const app::AppState& state, const VoiceScope& scope) {
  return state.auth_store()->local_owner_key() == scope.account.owner_key &&
         state.auth_store()->clerk_session_generation() == scope.session_generation;
}

}  // namespace

ProjectResult<records::ProjectVoiceResult> apply_project_voice_text(const app::AppState& state, std::string_view text,
                                                     std::stop_token stop) {
  const std::string_view trimmed = text::trim_white_space(text);
  // Blank text ends here with zero counts, before the network or the database is used.
  if (trimmed.empty()) return records::ProjectVoiceResult{.source = "empty"};
  // Copied before the extraction, which waits on the network. A copy taken afterwards could
  // already belong to another account, and the comparison below would miss the change.
  const VoiceScope scope{tasks::task_scope_of(state), state.auth_store()->clerk_session_generation()};
  FoundCommands found = find_commands(state, trimmed, stop);

  // Declared before the guard so that it is destroyed after it: the shared pointer keeps the mutex
  // alive until the guard has unlocked.
  const std::shared_ptr<std::shared_mutex> account_lock = state.auth_store()->session_transition_lock();
  // Locked before the comparison and held until return. Comparing first would leave a gap for the
  // account to change before the writes; locking before the extraction would make a sign-in change
  // wait for the network.
  std::shared_lock held(*account_lock);
  if (!same_account(state, scope)) return ProjectFailure(ProjectFailureKind::AccountChanged, std::string(kProjectVoiceAccountChanged));
  records::ProjectVoiceResult result{.source = std::string(found.source), .extracted_count = found.commands.size()};
  result.operations = apply_commands(state, scope, found.commands);
  // Counts successes only: three commands with one project not found give extracted_count 3 and
  // applied_count 2.
  for (const records::ProjectVoiceOperation& op : result.operations) result.applied_count += op.success ? 1 : 0;
  return result;
}

}  // namespace orlix::projects

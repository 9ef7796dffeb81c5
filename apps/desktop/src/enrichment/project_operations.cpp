/*
 * Turns a transcript that reads like a project command into project changes and, where a note id
 * is given, a link from that note to one project. The pass runs its checks, asks the model once,
 * then hands the result to an applier that works through the operations in order. The applier
 * shares one piece of state between operations, the id of the project to link. That id is read
 * only after the last operation, so the note is written at most once. Database failures on the way
 * are logged or passed over, not returned to the caller.
 */
#include "enrichment/project_operations.h"

#include <string>
#include <vector>

#include "enrichment/capture_classifiers.h"
#include "orlix/agent/budget.h"
#include "orlix/ai/processor.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/projects.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kProjectsTarget = "orlix_desktop::commands::projects";

using Action = ai::ProjectOperationAction;

// The switch has no default, so a compiler can warn when a new action is added. Reactivate breaks
// out to the final return, which gives the function a value on every path.
std::string_view action_name(Action action) {
  switch (action) {
    case Action::Create:
      return "Create";
    case Action::Update:
      return "Update";
    case Action::Link:
      return "Link";
    case Action::Archive:
      return "Archive";
    case Action::Reactivate:
      break;
  }
  return "Reactivate";
}

std::string debug_word(const std::optional<std::string>& word) {
  return word ? "Some(\"" + *word + "\")" : std::string("None");
}

// An absent word and one the parser does not recognise both come out as nullopt, so callers cannot
// tell them apart. Creation replaces nullopt with a default, while an update passes it on.
std::optional<db::ProjectStatus> status_of(const std::optional<std::string>& word) {
  return word ? records::projects::parse_status(*word) : std::nullopt;
}

std::optional<db::ProjectHealth> health_of(const std::optional<std::string>& word) {
  return word ? records::projects::parse_health(*word) : std::nullopt;
}

// Lives for one result. It keeps a reference to the connection and a view of the owner key, so
// both must outlive it.
class ProjectOperationsApplier {
 public:
  ProjectOperationsApplier(db::Connection& conn, std::string_view owner_key, std::int64_t user_id)
      : conn_(conn), owner_key_(owner_key), user_id_(user_id) {}

  void apply(const ai::ProjectOperation& op) {
    // The comparison is strict, so 0.72 passes and 0.70 is skipped, even when the result as a
    // whole scored higher.
    if (op.confidence < kProjectOperationMinConfidence) {
      log::debug(kProjectsTarget, "Skipping low-confidence project op {} '{}' ({:.2f})", action_name(op.action),
                 log::untrusted(op.project_name), op.confidence);
      return;
    }
    // Handled before the lookup, because the other actions need a project that already exists and
    // this one does not. The Create case in the switch below is therefore never reached and only
    // completes the list.
    if (op.action == Action::Create) return create(op);
    const auto found = lookup(op.project_name);
    if (!found) return;  // absent or unreadable: skipped without a word
    switch (op.action) {
      case Action::Update:
        update(op, found->id);
        break;
      case Action::Link:
        // Nothing is stored here. The id is only remembered, and the note is written after all
        // operations have run.
        linked_ = found->id;
        break;
      case Action::Archive:
        // Archiving leaves the remembered id alone: after creating A and archiving B, the note
        // still goes to A.
        change_status(op, found->id, db::ProjectStatus::Archived, "Archived project '{}' via voice",
                      "Failed to archive project '{}': {}");
        break;
      case Action::Reactivate:
        if (change_status(op, found->id, db::ProjectStatus::Active, "Reactivated project '{}' via voice",
                          "Failed to reactivate project '{}': {}")) {
          linked_ = found->id;
        }
        break;
      case Action::Create:
        break;
    }
  }

  // A database error and a missing project both give nullopt, so the caller treats them alike.
  std::optional<db::project::Model> lookup(std::string_view name) const {
    auto found = projects_.find_by_name(conn_, user_id_, owner_key_, name);
    if (!found || !*found) return std::nullopt;
    return std::move(**found);
  }

  std::optional<std::int64_t> linked() const { return linked_; }

 private:
  void create(const ai::ProjectOperation& op) {
    auto created = projects_.create(conn_, user_id_, owner_key_,
                                    // The model's name is cut to what every device takes, never refused for length.
                                    db::NewProject{.name = std::string(text::utf8::first_chars(
                                                       op.project_name, db::projects::kMaxProjectNameChars)),
                                                   .description = op.description,
                                                   .status = status_of(op.status).value_or(db::ProjectStatus::Active),
                                                   .health = health_of(op.health).value_or(db::ProjectHealth::Green)});
    if (!created) {
      log::warn(kProjectsTarget, "Failed to create project '{}': {}", log::untrusted(op.project_name),
                log::untrusted(created.error().to_string()));
      return;
    }
    log::info(kProjectsTarget, "Created project '{}' (id={}) via voice", log::untrusted(op.project_name), created->id);
    linked_ = created->id;
  }

  void update(const ai::ProjectOperation& op, std::int64_t id) {
    // The name only selects the project and is not among the changes.
    auto updated = projects_.update(
        conn_, user_id_, owner_key_, id,
        db::ProjectChanges{.description = op.description, .status = status_of(op.status), .health = health_of(op.health)});
    if (!updated) {
      log::warn(kProjectsTarget, "Failed to update project '{}': {}", log::untrusted(op.project_name),
                log::untrusted(updated.error().to_string()));
      return;
    }
    // Logs the words as the model gave them, not the parsed values, so an unrecognised status
    // shows up here although it was not applied.
    log::info(kProjectsTarget, "Updated project '{}' via voice: status={}, health={}", log::untrusted(op.project_name),
              log::untrusted(debug_word(op.status)), log::untrusted(debug_word(op.health)));
    linked_ = id;
  }

  // The messages are checked against their argument types at compile time, so callers must pass
  // literals: one placeholder in the success text, two in the failure text. The returned bool lets
  // the caller link only after a successful change.
  bool change_status(const ai::ProjectOperation& op, std::int64_t id, db::ProjectStatus status,
                     fmt::format_string<log::Untrusted> done, fmt::format_string<log::Untrusted, log::Untrusted> failed) {
    auto updated = projects_.update(conn_, user_id_, owner_key_, id, db::ProjectChanges{.status = status});
    if (!updated) {
      log::warn(kProjectsTarget, failed, log::untrusted(op.project_name), log::untrusted(updated.error().to_string()));
      return false;
    }
    log::info(kProjectsTarget, done, log::untrusted(op.project_name));
    return true;
  }

  db::Connection& conn_;
  std::string_view owner_key_;
  std::int64_t user_id_;
  const db::ProjectRepository projects_;
  // Overwritten by each later success. A failed operation does not clear it, so an earlier link
  // survives.
  std::optional<std::int64_t> linked_;
};

}  // namespace

bool should_apply_project_operations(const ai::ProjectOperationsResult& result) {
  // Once there are operations the hint plays no part in this decision. At 0.80 a result with an
  // operation is applied, while one with only a hint is not.
  if (!result.operations.empty()) return result.confidence >= kProjectOperationMinConfidence;
  return result.confidence >= kProjectHintMinConfidence && result.project_hint.has_value();
}

void apply_project_operations(db::Connection& conn, std::string_view owner_key, std::int64_t user_id,
                              std::optional<std::int64_t> note_id, const ai::ProjectOperationsResult& result) {
  ProjectOperationsApplier applier(conn, owner_key, user_id);
  for (const auto& op : result.operations) applier.apply(op);

  std::optional<std::int64_t> project = applier.linked();
  // Also reached when operations ran but none set a project. A lone archive at 0.90 with a hint
  // links the note to the hinted project, if the lookup finds it.
  if (!project && result.confidence >= kProjectHintMinConfidence && result.project_hint) {
    if (auto hinted = applier.lookup(*result.project_hint)) project = hinted->id;
  }
  // Without a note id the project changes above still stand and only the link is left out. The
  // outcome of this write is deliberately discarded.
  if (note_id && project) (void)db::NoteRepository().set_project(conn, owner_key, *note_id, *project);
}

void mine_project_operations(const ProjectOperationsPass& pass) {
  // The text check comes first, so ordinary transcripts never reach the gate, the database or the
  // model.
  if (!looks_like_project_command(pass.transcript)) return;
  if (!pass.gate.check(1)) return;
  if (!pass.privacy_unchanged()) return;

  std::vector<std::string> names;
  // A failed listing leaves the names empty and detection still runs.
  if (auto listed = db::ProjectRepository().list(pass.conn, pass.user_id, pass.owner_key)) {
    for (auto& project : *listed) names.push_back(std::move(project.name));
  }
  const ai::ProjectOperationsResult result =
      pass.processor.detect_project_operations(pass.transcript, names, pass.memory);
  // Recorded straight after the model call and before the second privacy check, so a result that
  // is then dropped still counts.
  pass.gate.record_usage(1);
  if (pass.units_used != nullptr) ++*pass.units_used;

  // Asked again because the settings may have changed while the model was working. Nothing has
  // been written to the projects or the note up to this point.
  if (pass.privacy_unchanged() && should_apply_project_operations(result)) {
    apply_project_operations(pass.conn, pass.owner_key, pass.user_id, pass.note_id, result);
  }
}

}  // namespace orlix::enrichment

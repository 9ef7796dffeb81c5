#include "records/project_records.h"

#include <utility>

#include "orlix/core/lowercase.h"
#include "records/parsed_text.h"

namespace orlix::records::projects {
namespace {

std::string_view variant_text(db::ProjectStatus status) {
  switch (status) {
    case db::ProjectStatus::Active: return "active";
    case db::ProjectStatus::OnHold: return "onhold";
    case db::ProjectStatus::Completed: return "completed";
    case db::ProjectStatus::Archived: return "archived";
  }
  return {};
}

}  // namespace

ProjectResponse project_to_response(db::project::Model row) {
  return ProjectResponse{
      .id = row.id,
      .name = std::move(row.name),
      .description = std::move(row.description),
      .status = std::string(variant_text(row.status)),
      .health = std::string(db::enum_text(row.health)),  // the stored texts are the lower-case variant names
      .icon_emoji = std::move(row.icon_emoji),
      .created_at = utc_instant_text(row.created_at),
      .updated_at = optional_utc_instant_text(row.updated_at),
      .archived_at = optional_utc_instant_text(row.archived_at),
  };
}

RecentProjectNote recent_note(db::note::Model row) {
  return RecentProjectNote{
      .id = row.id,
      .title = std::move(row.title),
      .summary = std::move(row.summary),
      .created_at = time::format_timestamp(row.created_at, time::UtcDesignator::Z),
  };
}

std::optional<db::ProjectStatus> parse_status(std::string_view text) {
  return db::enum_texts(db::ProjectStatus{}).find(text::to_lowercase(text));
}

std::optional<db::ProjectHealth> parse_health(std::string_view text) {
  return db::enum_texts(db::ProjectHealth{}).find(text::to_lowercase(text));
}

}  // namespace orlix::records::projects

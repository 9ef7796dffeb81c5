#include "records/list_response.h"

#include <utility>

namespace orlix::records {

ListResponse list_response(db::list::Model row) {
  std::optional<std::string> updated_at;
  if (row.updated_at) updated_at = time::format_timestamp(*row.updated_at, time::UtcDesignator::PlusZero);
  return ListResponse{
      .id = row.id,
      .name = std::move(row.name),
      .list_type = std::string(db::enum_text(row.list_type)),
      .description = std::move(row.description),
      .icon_emoji = std::move(row.icon_emoji),
      .created_at = time::format_timestamp(row.created_at, time::UtcDesignator::PlusZero),
      .updated_at = std::move(updated_at),
  };
}

}  // namespace orlix::records

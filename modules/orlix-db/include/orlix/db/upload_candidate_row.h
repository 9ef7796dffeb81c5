// One recording whose audio waits for its encrypted upload, as the upload candidate query returns it.
//   auto row = st.step(); ... Result<UploadCandidateRow> c = UploadCandidateRow::from_row(**row);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::db {

struct UploadCandidateRow {
  std::int64_t recording_id = 0;
  std::string file_path;
  std::optional<std::string> asset_id;  // set once an asset was reserved for the recording
  std::string asset_state;              // the recording's sync_asset_state as the query read it

  // Reads the columns recording_id, file_path, asset_id and asset_state, each looked up as `prefix` followed by
  // its name. NULL in any but asset_id, or a value of another class in any of them, is a database error.
  static Result<UploadCandidateRow> from_row(const Row& row, std::string_view prefix = {});
};

}  // namespace orlix::db

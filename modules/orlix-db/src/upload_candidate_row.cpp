/*
 * Builds an upload candidate from one query row, reading field by field and returning the first
 * read error, so a partly filled value never gets out.
 */
#include "orlix/db/upload_candidate_row.h"

#include <utility>

#include "orlix/db/field_codec.h"

namespace orlix::db {

Result<UploadCandidateRow> UploadCandidateRow::from_row(const Row& row, std::string_view prefix) {
  auto recording_id = read_field<std::int64_t>(row, prefix, "recording_id");
  if (!recording_id) return std::move(recording_id).error();
  auto file_path = read_field<std::string>(row, prefix, "file_path");
  if (!file_path) return std::move(file_path).error();
  auto asset_id = read_field<std::optional<std::string>>(row, prefix, "asset_id");
  if (!asset_id) return std::move(asset_id).error();
  auto asset_state = read_field<std::string>(row, prefix, "asset_state");
  if (!asset_state) return std::move(asset_state).error();
  // Initialized by position: the order must follow the struct's members, and two of these values
  // are plain strings that could be swapped unnoticed.
  return UploadCandidateRow{*recording_id, std::move(*file_path), std::move(*asset_id), std::move(*asset_state)};
}

}  // namespace orlix::db

// An exercise as it travels in sync: the synced exercise document itself, and the exercise reference of each set
// of a synced workout. A catalogue exercise is named by its catalogue id, which older devices send under the key
// "catalogKey"; both keys in one document are a duplicate.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::sync {

struct ExerciseDocument {
  std::optional<std::string> catalog_id;
  std::optional<std::string> custom_sync_id;  // the sync id of a user-made exercise
  std::string name;
  std::string category;
  std::optional<std::string> equipment;
  bool is_custom = false;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::ExerciseDocument> {
  using T = sync::ExerciseDocument;
  static constexpr std::string_view name = "ExerciseDocument";
  static constexpr auto fields = std::tuple{
      optional("catalogId", &T::catalog_id).also_accepts("catalogKey"),
      optional("customSyncId", &T::custom_sync_id),
      required("name", &T::name),
      required("category", &T::category),
      optional("equipment", &T::equipment),
      required("isCustom", &T::is_custom),
  };
};

}  // namespace orlix::json

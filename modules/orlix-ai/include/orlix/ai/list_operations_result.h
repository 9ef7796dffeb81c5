// The list operations the language model found in a transcript (add an item, tick one off, create a list...).
// The records only carry what the model said; list and item names and the list type are kept as received.
//   Result<ListOperationsResult> r = ai::read_list_operations_result(answer_text);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

enum class ListOperationAction { AddItem, CompleteItem, UncompleteItem, DeleteItem, CreateList, ClearCompleted };

struct ListOperation {
  ListOperationAction action = ListOperationAction::AddItem;
  std::optional<std::string> list;  // the model names the default list when none was spoken
  std::optional<std::string> item;
  // The model is asked for "general", "shopping", "reading", "exercises" or "ideas"; any text is kept.
  std::optional<std::string> list_type;
};

struct ListOperationsResult {
  std::vector<ListOperation> operations;
  float confidence = 0;
};

// Reads the language model's answer (one JSON text); fails with the first reading failure.
Result<ListOperationsResult> read_list_operations_result(std::string_view text);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Enum<ai::ListOperationAction> {
  static constexpr std::string_view names[] = {"add_item",    "complete_item", "uncomplete_item",
                                               "delete_item", "create_list",   "clear_completed"};
};

template <>
struct Record<ai::ListOperation> {
  using T = ai::ListOperation;
  static constexpr std::string_view name = "ListOperation";
  static constexpr auto fields = std::tuple{
      required("action", &T::action),
      optional("list", &T::list),
      optional("item", &T::item),
      optional("list_type", &T::list_type),
  };
};

template <>
struct Record<ai::ListOperationsResult> {
  using T = ai::ListOperationsResult;
  static constexpr std::string_view name = "ListOperationsResult";
  static constexpr auto fields = std::tuple{
      required("operations", &T::operations),
      required("confidence", &T::confidence),
  };
};

}  // namespace orlix::json

// The argument records of the list commands: `input` of create_list, add_list_item and reorder_list_items.
// Read from an object (keys exact, unknown keys skipped) or from an array of all the fields in declared
// order; a missing required field or a value of another JSON type refuses the argument.
//   Outcome<CreateListInput> input = require_arg<CreateListInput>(call, "input");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/db/entities/list.h"
#include "orlix/json/record.h"
#include "orlix/json/tuple_codec.h"
#include "records/list_item_orders.h"

namespace orlix::records {

struct CreateListInput {
  std::string name;
  std::optional<std::string> list_type;  // a list-type word; absent: general
  std::optional<std::string> description;
  std::optional<std::string> icon_emoji;
};

struct AddItemInput {
  std::string text;
  std::optional<std::int64_t> note_id;
};

struct ReorderItemsInput {
  std::vector<ReorderPair> orders;  // each written [item id, sort order]
};

namespace lists {

// The kind a list-type word names: "shopping", "reading", "exercises" and "ideas" in any letter case, compared
// whole (nothing trimmed); every other word, the empty one and "general" included, is General.
db::ListType parse_list_type(std::string_view text);

}  // namespace lists
}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::CreateListInput> {
  using T = records::CreateListInput;
  static constexpr std::string_view name = "CreateListInput";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      optional("listType", &T::list_type),
      optional("description", &T::description),
      optional("iconEmoji", &T::icon_emoji),
  };
};

template <>
struct Record<records::AddItemInput> {
  using T = records::AddItemInput;
  static constexpr std::string_view name = "AddItemInput";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("noteId", &T::note_id),
  };
};

template <>
struct Record<records::ReorderItemsInput> {
  using T = records::ReorderItemsInput;
  static constexpr std::string_view name = "ReorderItemsInput";
  static constexpr auto fields = std::tuple{required("orders", &T::orders)};
};

}  // namespace orlix::json

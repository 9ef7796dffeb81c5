// How a conversation turn arrives from the front end: a JSON object ({"role", "text", "noteIds", "taskIds"},
// unknown keys ignored, a repeated key refused by the text reader) or an array of 2 to 4 elements in that order.
// The id lists default to empty.
//   auto turn = json::from_text<ask::QATurn>(R"(["user","hi"])");   // {role "user", text "hi", no ids}
#pragma once

#include <string_view>
#include <tuple>

#include "ask/qa_turn.h"
#include "orlix/json/record.h"

namespace orlix::json {

template <>
struct Record<ask::QATurn> {
  using T = ask::QATurn;
  static constexpr std::string_view name = "QATurn";
  static constexpr auto fields = std::tuple{required("role", &T::role), required("text", &T::text),
                                            defaulted("noteIds", &T::note_ids), defaulted("taskIds", &T::task_ids)};
};

}  // namespace orlix::json

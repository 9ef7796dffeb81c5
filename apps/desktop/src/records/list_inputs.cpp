#include "records/list_inputs.h"

#include "orlix/core/lowercase.h"

namespace orlix::records::lists {

db::ListType parse_list_type(std::string_view text) {
  return db::enum_texts(db::ListType{}).find(text::to_lowercase(text)).value_or(db::ListType::General);
}

}  // namespace orlix::records::lists

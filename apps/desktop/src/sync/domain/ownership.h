// Whether a local row is the account's own, and so has a document rather than a deletion: a project, task or
// workout needs the account's user id and owner key, a note the owner key, an exercise to be custom with both.
#pragma once

#include <cstdint>
#include <string_view>

#include "orlix/db/entities/note.h"
#include "orlix/db/entities/project.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/tasks/task.h"

namespace orlix::sync::domain {

inline bool belongs(const db::project::Model& r, std::string_view scope, std::int64_t user_id) {
  return r.user_id == user_id && r.owner_key == scope;
}
inline bool belongs(const db::note::Model& r, std::string_view scope, std::int64_t) { return r.owner_key == scope; }
inline bool belongs(const tasks::task::Model& r, std::string_view scope, std::int64_t user_id) {
  return r.user_id == user_id && r.owner_key == scope;
}
inline bool belongs(const fitness::workout_session::Model& r, std::string_view scope, std::int64_t user_id) {
  return r.user_id == user_id && r.owner_key == scope;
}
inline bool belongs(const fitness::exercise::Model& r, std::string_view scope, std::int64_t user_id) {
  return r.is_custom && r.user_id == user_id && r.owner_key == scope;
}

}  // namespace orlix::sync::domain

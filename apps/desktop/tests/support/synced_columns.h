// What two devices of one account must hold alike once they have synced: the columns of the synced tables that
// carry no local id, each query ordered so that both devices list their rows alike.
//   for (const char* sql : kSyncedColumnQueries) EXPECT_EQ(rows(b, sql), rows(a, sql));
#pragma once

namespace orlix::testing {

inline constexpr const char* kSyncedColumnQueries[] = {
    "SELECT n.title, n.summary, n.note_type, n.created_at, n.updated_at, n.deleted_at FROM notes n ORDER BY n.title",
    "SELECT t.text, t.language, t.provider, t.confidence, t.created_at FROM transcriptions t ORDER BY t.text",
    "SELECT r.duration_ms, r.sample_rate, r.channels, r.file_size_bytes, r.created_at FROM recordings r "
    "ORDER BY r.created_at, r.duration_ms",
    "SELECT n.title, g.name FROM note_tags nt JOIN notes n ON n.id = nt.note_id JOIN tags g ON g.id = nt.tag_id "
    "ORDER BY n.title, g.name",
    "SELECT t.title, t.status, t.priority, t.due_date, n.title FROM tasks t LEFT JOIN notes n ON n.id = t.note_id "
    "ORDER BY t.title",
    "SELECT w.name, w.sport_type, w.started_at, w.ended_at, w.duration_seconds, n.title FROM workout_sessions w "
    "LEFT JOIN notes n ON n.id = w.note_id ORDER BY w.started_at",
    "SELECT s.set_number, s.block_index, s.reps, s.weight_kg, e.name FROM workout_sets s "
    "JOIN exercises e ON e.id = s.exercise_id ORDER BY s.set_number",
    "SELECT e.name, e.category, e.is_custom FROM exercises e WHERE e.is_custom = 1 ORDER BY e.name",
};

}  // namespace orlix::testing

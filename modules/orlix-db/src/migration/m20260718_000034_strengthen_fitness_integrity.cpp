// Repairs the fitness data before constraining it. A note may feed one session per user: the other sessions of
// a group lose their link (recorded in a recovery table), keeping the one with most sets, then an ended one,
// then the newest. Personal records are rebuilt from the sets as the whole history of successive bests, in one
// set-based statement, and `is_pr` marks exactly the sets they name.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Runs one script over sessions, sets and personal records, in an order that matters. Surplus note
// links are copied to the recovery table and then cleared from the sessions listed there, so that
// the unique index on user and note can be built near the end. The records are emptied and derived
// again: candidates gives a row per set and record type it qualifies for, ranked adds the best
// earlier values, judged picks the one that applies, and the final select keeps improvements. The
// is_pr flags are set last, from the new records.
constexpr std::string_view kUp = R"sql(
ALTER TABLE "workout_sets" ADD COLUMN "height_meters" float;
CREATE TABLE IF NOT EXISTS workout_session_note_link_recovery (
  session_id INTEGER PRIMARY KEY NOT NULL,
  user_id INTEGER NOT NULL,
  note_id INTEGER NOT NULL,
  detached_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  reason TEXT NOT NULL DEFAULT 'duplicate_note_link_v34'
);
INSERT OR IGNORE INTO workout_session_note_link_recovery (session_id, user_id, note_id)
SELECT s.id, s.user_id, s.note_id
FROM workout_sessions s
WHERE s.note_id IS NOT NULL
  AND s.id <> (
    SELECT candidate.id
    FROM workout_sessions candidate
    WHERE candidate.user_id = s.user_id AND candidate.note_id = s.note_id
    ORDER BY (SELECT COUNT(*) FROM workout_sets sets WHERE sets.session_id = candidate.id) DESC,
             (candidate.ended_at IS NOT NULL) DESC,
             candidate.id DESC
    LIMIT 1
  );
UPDATE workout_sessions SET note_id = NULL
WHERE id IN (SELECT session_id FROM workout_session_note_link_recovery);
DELETE FROM personal_records;
UPDATE workout_sets SET is_pr = 0;
INSERT INTO personal_records (user_id, exercise_id, record_type, value, reps, weight_kg, set_id,
                              previous_value, improvement_percent, achieved_at, created_at)
WITH candidates AS (
SELECT s.user_id AS user_id, ws.exercise_id AS exercise_id, 'weight' AS record_type, ws.weight_kg AS value,
       ws.reps AS reps, ws.weight_kg AS weight_kg, ws.id AS set_id,
       COALESCE(s.workout_date || 'T12:00:00Z', s.started_at) AS achieved_at,
       COALESCE(s.workout_date, substr(s.started_at, 1, 10)) AS occurrence_date,
       s.started_at AS started_at, ws.created_at AS created_at, ws.id AS id
FROM workout_sets ws
JOIN workout_sessions s ON s.id = ws.session_id
WHERE ws.is_warmup = 0 AND ws.is_failed = 0 AND ws.weight_kg > 0
UNION ALL
SELECT s.user_id AS user_id, ws.exercise_id AS exercise_id, 'reps' AS record_type, CAST(ws.reps AS REAL) AS value,
       ws.reps AS reps, ws.weight_kg AS weight_kg, ws.id AS set_id,
       COALESCE(s.workout_date || 'T12:00:00Z', s.started_at) AS achieved_at,
       COALESCE(s.workout_date, substr(s.started_at, 1, 10)) AS occurrence_date,
       s.started_at AS started_at, ws.created_at AS created_at, ws.id AS id
FROM workout_sets ws
JOIN workout_sessions s ON s.id = ws.session_id
WHERE ws.is_warmup = 0 AND ws.is_failed = 0 AND ws.reps > 0
UNION ALL
SELECT s.user_id AS user_id, ws.exercise_id AS exercise_id, 'volume' AS record_type, ws.reps * ws.weight_kg AS value,
       ws.reps AS reps, ws.weight_kg AS weight_kg, ws.id AS set_id,
       COALESCE(s.workout_date || 'T12:00:00Z', s.started_at) AS achieved_at,
       COALESCE(s.workout_date, substr(s.started_at, 1, 10)) AS occurrence_date,
       s.started_at AS started_at, ws.created_at AS created_at, ws.id AS id
FROM workout_sets ws
JOIN workout_sessions s ON s.id = ws.session_id
WHERE ws.is_warmup = 0 AND ws.is_failed = 0 AND ws.reps > 0 AND ws.weight_kg > 0
UNION ALL
SELECT s.user_id AS user_id, ws.exercise_id AS exercise_id, '1rm' AS record_type, CASE WHEN ws.reps = 1 THEN ws.weight_kg ELSE ws.weight_kg * (1.0 + ws.reps / 30.0) END AS value,
       ws.reps AS reps, ws.weight_kg AS weight_kg, ws.id AS set_id,
       COALESCE(s.workout_date || 'T12:00:00Z', s.started_at) AS achieved_at,
       COALESCE(s.workout_date, substr(s.started_at, 1, 10)) AS occurrence_date,
       s.started_at AS started_at, ws.created_at AS created_at, ws.id AS id
FROM workout_sets ws
JOIN workout_sessions s ON s.id = ws.session_id
WHERE ws.is_warmup = 0 AND ws.is_failed = 0 AND ws.reps > 0 AND ws.weight_kg > 0
UNION ALL
SELECT s.user_id AS user_id, ws.exercise_id AS exercise_id, 'longest_distance' AS record_type, ws.distance_meters AS value,
       ws.reps AS reps, ws.weight_kg AS weight_kg, ws.id AS set_id,
       COALESCE(s.workout_date || 'T12:00:00Z', s.started_at) AS achieved_at,
       COALESCE(s.workout_date, substr(s.started_at, 1, 10)) AS occurrence_date,
       s.started_at AS started_at, ws.created_at AS created_at, ws.id AS id
FROM workout_sets ws
JOIN workout_sessions s ON s.id = ws.session_id
WHERE ws.is_warmup = 0 AND ws.is_failed = 0 AND ws.distance_meters > 0
UNION ALL
SELECT s.user_id AS user_id, ws.exercise_id AS exercise_id, 'best_pace' AS record_type, ws.duration_seconds / (ws.distance_meters / 1000.0) AS value,
       ws.reps AS reps, ws.weight_kg AS weight_kg, ws.id AS set_id,
       COALESCE(s.workout_date || 'T12:00:00Z', s.started_at) AS achieved_at,
       COALESCE(s.workout_date, substr(s.started_at, 1, 10)) AS occurrence_date,
       s.started_at AS started_at, ws.created_at AS created_at, ws.id AS id
FROM workout_sets ws
JOIN workout_sessions s ON s.id = ws.session_id
WHERE ws.is_warmup = 0 AND ws.is_failed = 0 AND ws.duration_seconds > 0 AND ws.distance_meters > 0
UNION ALL
SELECT s.user_id AS user_id, ws.exercise_id AS exercise_id, 'fastest_time' AS record_type, CAST(ws.duration_seconds AS REAL) AS value,
       ws.reps AS reps, ws.weight_kg AS weight_kg, ws.id AS set_id,
       COALESCE(s.workout_date || 'T12:00:00Z', s.started_at) AS achieved_at,
       COALESCE(s.workout_date, substr(s.started_at, 1, 10)) AS occurrence_date,
       s.started_at AS started_at, ws.created_at AS created_at, ws.id AS id
FROM workout_sets ws
JOIN workout_sessions s ON s.id = ws.session_id
JOIN exercises e ON e.id = ws.exercise_id
WHERE ws.is_warmup = 0 AND ws.is_failed = 0 AND ws.duration_seconds > 0 AND ws.distance_meters IS NULL AND e.category IN ('crossfit', 'hyrox')
),
ranked AS (
  SELECT c.*,
         MAX(c.value) OVER prior AS prior_max,
         MIN(c.value) OVER prior AS prior_min,
         c.record_type IN ('fastest_time', 'best_pace') AS lower_is_better
  FROM candidates c
  WINDOW prior AS (
    PARTITION BY c.user_id, c.exercise_id, c.record_type
    ORDER BY c.occurrence_date, c.started_at, c.created_at, c.id
    ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING
  )
),
judged AS (
  SELECT r.*, CASE WHEN r.lower_is_better THEN r.prior_min ELSE r.prior_max END AS prior
  FROM ranked r
)
SELECT user_id, exercise_id, record_type, value, reps, weight_kg, set_id,
       prior,
       CASE
         WHEN prior > 0 AND lower_is_better THEN ((prior - value) / prior) * 100.0
         WHEN prior > 0 THEN ((value - prior) / prior) * 100.0
       END,
       achieved_at,
       CURRENT_TIMESTAMP
FROM judged
WHERE value > 0
  AND (prior IS NULL OR (lower_is_better AND prior > value) OR (NOT lower_is_better AND prior < value));
UPDATE workout_sets SET is_pr = 1
WHERE id IN (SELECT set_id FROM personal_records WHERE set_id IS NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS uq_workout_sessions_user_note ON workout_sessions(user_id, note_id) WHERE note_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_workout_sessions_user_date ON workout_sessions(user_id, workout_date DESC, started_at DESC);
CREATE INDEX IF NOT EXISTS idx_workout_sets_exercise_created ON workout_sets(exercise_id, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_personal_records_user_achieved ON personal_records(user_id, achieved_at DESC);
)sql";

}  // namespace

// The window stops one row before the current one, so a set is compared only with earlier sets of
// the same user, exercise and record type, ordered by day, session start, creation time and id.
// With nothing earlier, prior is null and a positive value becomes a record. Weights of 80, 100,
// 90 and 105 give records for 80, 100 and 105; the last has previous_value 100 and an improvement
// of 5 percent. An equal value is no record. For best_pace and fastest_time the earlier minimum
// counts: 300 after 320 improves by 20 / 320, or 6.25 percent.
Migration m20260718_000034_strengthen_fitness_integrity() {
  // Warm-up and failed sets give no candidates. A set of 10 reps at 60 kg without duration or
  // distance gives four: weight 60, reps 10, volume 600 and 1rm 60 * (1 + 10 / 30) = 80. A single
  // rep takes the lifted weight itself, since the formula would add a thirtieth to it. Pace is in
  // seconds per kilometre, so 1500 s over 5000 m gives 300. The divisors 30.0 and 1000.0 keep
  // SQLite from dividing as integers. achieved_at is noon UTC of workout_date where that is set,
  // otherwise started_at.
  return script_migration("m20260718_000034_strengthen_fitness_integrity", kUp);
}

}  // namespace orlix::db::migration

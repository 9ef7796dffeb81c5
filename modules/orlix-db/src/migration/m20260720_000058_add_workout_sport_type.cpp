// The sport of a session, derived for existing sessions first from their name, then from the categories of
// their exercises ("other" never blocks a rule). LOWER folds only ASCII letters, so an accented upper-case
// name matches no pattern. Records of types the record rules no longer keep are pruned, and `is_pr` follows.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// In the CASE over the name the first match wins, so the order decides mixed names: "Triathlon
// swim" becomes triathlon and "Bike and run" becomes cycling. The two run patterns want "run" at
// the start of the name or after a space, so "Morning run" matches and "Brunch" does not. A null
// name is read as empty, matches no pattern and keeps 'mixed'.
constexpr std::string_view kUp = R"sql(
ALTER TABLE "workout_sessions" ADD COLUMN "sport_type" varchar(20) NOT NULL DEFAULT 'mixed';
UPDATE workout_sessions SET sport_type = CASE
  WHEN LOWER(COALESCE(name, '')) LIKE '%hyrox%'
    THEN 'hyrox'
  WHEN LOWER(COALESCE(name, '')) LIKE '%crossfit%'
    THEN 'crossfit'
  WHEN LOWER(COALESCE(name, '')) LIKE '%weightlifting%'
    OR LOWER(COALESCE(name, '')) LIKE '%haltero%'
    OR LOWER(COALESCE(name, '')) LIKE '%haltéro%'
    OR LOWER(COALESCE(name, '')) LIKE '%olympic%'
    THEN 'weightlifting'
  WHEN LOWER(COALESCE(name, '')) LIKE '%triathlon%'
    THEN 'triathlon'
  WHEN LOWER(COALESCE(name, '')) LIKE '%swim%'
    OR LOWER(COALESCE(name, '')) LIKE '%natation%'
    THEN 'swimming'
  WHEN LOWER(COALESCE(name, '')) LIKE '%cycling%'
    OR LOWER(COALESCE(name, '')) LIKE '%bike%'
    OR LOWER(COALESCE(name, '')) LIKE '%velo%'
    THEN 'cycling'
  WHEN LOWER(COALESCE(name, '')) LIKE '%running%'
    OR LOWER(COALESCE(name, '')) LIKE '% run%'
    OR LOWER(COALESCE(name, '')) LIKE 'run%'
    OR LOWER(COALESCE(name, '')) LIKE '%course%'
    THEN 'running'
  WHEN LOWER(COALESCE(name, '')) LIKE '%hiit%'
    THEN 'hiit'
  WHEN LOWER(COALESCE(name, '')) LIKE '%yoga%'
    THEN 'yoga'
  WHEN LOWER(COALESCE(name, '')) LIKE '%mobility%'
    OR LOWER(COALESCE(name, '')) LIKE '%mobilite%'
    OR LOWER(COALESCE(name, '')) LIKE '%mobilité%'
    THEN 'mobility'
  WHEN LOWER(COALESCE(name, '')) LIKE '%strength%'
    OR LOWER(COALESCE(name, '')) LIKE '%musculation%'
    THEN 'strength'
  ELSE sport_type
END;
UPDATE workout_sessions SET sport_type = 'hyrox'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category = 'hyrox');
UPDATE workout_sessions SET sport_type = 'crossfit'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category = 'crossfit');
UPDATE workout_sessions SET sport_type = 'weightlifting'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category IN ('olympic'))
  AND NOT EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category NOT IN ('olympic', 'chest', 'back', 'shoulders', 'arms', 'legs', 'core', 'glutes', 'other'));
UPDATE workout_sessions SET sport_type = 'strength'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category IN ('chest', 'back', 'shoulders', 'arms', 'legs', 'core', 'glutes'))
  AND NOT EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category NOT IN ('chest', 'back', 'shoulders', 'arms', 'legs', 'core', 'glutes', 'other'));
UPDATE workout_sessions SET sport_type = 'hyrox'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category IN ('hyrox'))
  AND NOT EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category NOT IN ('hyrox', 'other'));
UPDATE workout_sessions SET sport_type = 'running'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category IN ('running', 'cardio'))
  AND NOT EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category NOT IN ('running', 'cardio', 'other'));
UPDATE workout_sessions SET sport_type = 'cycling'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category IN ('cycling', 'cardio'))
  AND NOT EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category NOT IN ('cycling', 'cardio', 'other'));
UPDATE workout_sessions SET sport_type = 'swimming'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category IN ('swimming'))
  AND NOT EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category NOT IN ('swimming', 'other'));
UPDATE workout_sessions SET sport_type = 'mobility'
WHERE sport_type = 'mixed'
  AND EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category IN ('mobility', 'stretching'))
  AND NOT EXISTS (SELECT 1 FROM workout_sets sets JOIN exercises e ON e.id = sets.exercise_id
              WHERE sets.session_id = workout_sessions.id
                AND e.category NOT IN ('mobility', 'stretching', 'other'));
DELETE FROM personal_records WHERE record_type = 'volume';
DELETE FROM personal_records WHERE record_type = 'reps' AND COALESCE(weight_kg, 0) > 0;
DELETE FROM personal_records
WHERE record_type = '1rm'
  AND (reps IS NULL OR reps <= 1 OR reps > 10
       OR EXISTS (SELECT 1 FROM exercises e
                  WHERE e.id = personal_records.exercise_id AND e.category NOT IN ('chest', 'back', 'shoulders', 'arms', 'legs', 'core', 'glutes')));
UPDATE workout_sets SET is_pr = 0
WHERE is_pr = 1 AND NOT EXISTS (SELECT 1 FROM personal_records pr WHERE pr.set_id = workout_sets.id);
CREATE INDEX IF NOT EXISTS idx_workout_sessions_owner_sport_date ON workout_sessions(owner_key, sport_type, workout_date DESC);
)sql";

}  // namespace

// The index at the end of the script serves a list of one owner's sessions of one sport, newest
// first: the two equality columns come first, so the rows are already in date order and need no
// sort.
Migration m20260720_000058_add_workout_sport_type() {
  return script_migration("m20260720_000058_add_workout_sport_type", kUp);
}

}  // namespace orlix::db::migration

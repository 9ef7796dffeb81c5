// Note templates, with the seven built-in ones. The built-in rows are bound as parameters, so their texts
// (one prompt holds an apostrophe) reach the table exactly as written here.
#include <array>
#include <cstdint>

#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Creates the user_templates table from a script and then fills it from a constant array through
// one prepared insert that is reused for each entry. The position in the array carries meaning: it
// becomes sort_order, and position 0 is marked as the default. The first step that fails ends the
// migration with its error.
constexpr std::string_view kCreate = R"sql(
CREATE TABLE IF NOT EXISTS "user_templates" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "name" varchar(100) NOT NULL,
  "icon" varchar(10) NOT NULL DEFAULT '📝',
  "prompt_text" text NOT NULL,
  "extract_fields" text NOT NULL DEFAULT '[]',
  "is_builtin" boolean NOT NULL DEFAULT FALSE,
  "is_default" boolean NOT NULL DEFAULT FALSE,
  "sort_order" integer NOT NULL DEFAULT 0,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updated_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP
)
)sql";

// The literal 1 is is_builtin; the six placeholders cover the other listed columns in order.
// created_at and updated_at are left out, so the table's CURRENT_TIMESTAMP fills them.
constexpr std::string_view kInsert =
    "INSERT INTO user_templates (name, icon, prompt_text, extract_fields, is_builtin, is_default, sort_order) "
    "VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6)";

// The views refer to string literals, which live as long as the program, so no entry owns its
// text.
struct BuiltinTemplate {
  std::string_view name;
  std::string_view icon;
  std::string_view prompt_text;
  // A JSON array kept as text, the same form as the column's default.
  std::string_view extract_fields;
};

// In sort order; the first is the default template.
constexpr std::array<BuiltinTemplate, 7> kBuiltins = {{
    {"Quick Note", "\xF0\x9F\x93\x9D",
     "Format as a clean note. Fix grammar, remove filler words, add proper punctuation. Keep the original "
     "meaning and tone.",
     "[]"},
    {"Meeting Notes", "\xF0\x9F\xA4\x9D",
     "Format as structured meeting notes with: ## Attendees, ## Key Discussion Points, ## Decisions Made, "
     "## Action Items (with assignees and deadlines if mentioned). Use bullet points.",
     R"(["title","summary","action_items","attendees"])"},
    {"Daily Standup", "\xF0\x9F\x8C\x85",
     "Format as a standup update with three sections: ## Yesterday (what was done), ## Today (what's "
     "planned), ## Blockers (any impediments). Keep it concise.",
     R"(["title","summary","action_items"])"},
    {"Brainstorm", "\xF0\x9F\x92\xA1",
     "Format as a brainstorming session. Group related ideas together under themed headers. Highlight the "
     "most promising ideas. List any follow-up actions.",
     R"(["title","summary","tags"])"},
    {"1-on-1", "\xF0\x9F\x91\xA5",
     "Format as a 1-on-1 meeting note with: ## Topics Discussed, ## Feedback Given/Received, ## Career "
     "Goals/Growth, ## Action Items. Maintain confidentiality tone.",
     R"(["title","summary","action_items"])"},
    {"Code Review", "\xF0\x9F\x94\x8D",
     "Format as a code review summary with: ## Files Reviewed, ## Issues Found (bugs, style, performance), "
     "## Suggestions, ## Approved/Changes Requested. Use technical language.",
     R"(["title","summary","action_items","tags"])"},
    {"Workout Log", "\xF0\x9F\x8F\x8B\xEF\xB8\x8F",
     "Format as a workout log. Extract exercises, sets, reps, weights, and duration. Calculate total volume "
     "if possible. Note any PRs or progression.",
     R"(["title","summary","workout"])"},
}};

Status up(Connection& db) {
  if (auto created = db.execute_script(kCreate); !created) return created;
  // SQLite looks up table names while preparing, so this has to come after the script that creates
  // the table.
  auto insert = db.prepare(kInsert);
  if (!insert) return insert.error();
  for (std::size_t i = 0; i < kBuiltins.size(); ++i) {
    const BuiltinTemplate& t = kBuiltins[i];
    // SQLite refuses new bindings on a statement that has been stepped but not reset, so this
    // comes before the binds of each round.
    insert->reset();
    // The numbers match ?1 to ?6 in kInsert. "Quick Note" has i = 0 and gets is_default 1 and
    // sort_order 0; "Meeting Notes" has i = 1 and gets 0 and 1.
    insert->bind(1, t.name)
        .bind(2, t.icon)
        .bind(3, t.prompt_text)
        .bind(4, t.extract_fields)
        .bind(5, std::int64_t{i == 0 ? 1 : 0})
        .bind(6, static_cast<std::int64_t>(i));
    if (auto inserted = insert->execute(); !inserted) return inserted.error();
  }
  return ok();
}

}  // namespace

// Pairs the name with up() rather than with a script, because binding parameters needs code.
Migration m20260401_000001_create_user_templates() {
  return {"m20260401_000001_create_user_templates", up};
}

}  // namespace orlix::db::migration

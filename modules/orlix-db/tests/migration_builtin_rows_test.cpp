// The rows that migrations insert: the seven built-in note templates and the three built-in lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migration_test_support.h"

namespace orlix::db {
namespace {

using namespace testing;

// Each row is compared as one string with its columns joined by "|". The order by id also pins the
// order in which the templates were inserted, which matches their sort_order from 0 to 6.
TEST(MigrationBuiltinRows, SevenTemplatesWithExactNamesIconsAndFlags) {
  Connection conn = migrated_memory();
  // hex(icon) shows the stored bytes: the Workout Log icon is U+1F3CB U+FE0F, seven bytes.
  EXPECT_EQ(rows(conn, "SELECT sort_order, name, hex(icon), is_builtin, is_default, extract_fields "
                       "FROM user_templates ORDER BY id"),
            (std::vector<std::string>{
                "0|Quick Note|F09F939D|1|1|[]",
                "1|Meeting Notes|F09FA49D|1|0|[\"title\",\"summary\",\"action_items\",\"attendees\"]",
                "2|Daily Standup|F09F8C85|1|0|[\"title\",\"summary\",\"action_items\"]",
                "3|Brainstorm|F09F92A1|1|0|[\"title\",\"summary\",\"tags\"]",
                "4|1-on-1|F09F91A5|1|0|[\"title\",\"summary\",\"action_items\"]",
                "5|Code Review|F09F948D|1|0|[\"title\",\"summary\",\"action_items\",\"tags\"]",
                "6|Workout Log|F09F8F8BEFB88F|1|0|[\"title\",\"summary\",\"workout\"]",
            }));
  // On text, length() counts characters, so the cast to BLOB is needed to count the bytes.
  EXPECT_EQ(value(conn, "SELECT length(CAST(icon AS BLOB)) FROM user_templates WHERE name = 'Workout Log'"), "7");
  // datetime() rewrites a time as "YYYY-MM-DD HH:MM:SS", so the equality holds only for rows
  // already stored in that form. All seven must pass.
  EXPECT_EQ(value(conn, "SELECT count(*) FROM user_templates WHERE created_at = datetime(created_at) "
                        "AND updated_at = created_at"),
            "7");
}

TEST(MigrationBuiltinRows, TemplatePromptsAreStoredVerbatim) {
  Connection conn = migrated_memory();
  // The adjacent literals join into one string without line breaks: the "##" headings sit inline
  // in the stored text.
  EXPECT_EQ(value(conn, "SELECT prompt_text FROM user_templates WHERE name = 'Daily Standup'"),
            "Format as a standup update with three sections: ## Yesterday (what was done), ## Today (what's "
            "planned), ## Blockers (any impediments). Keep it concise.");
  EXPECT_EQ(value(conn, "SELECT prompt_text FROM user_templates WHERE name = 'Quick Note'"),
            "Format as a clean note. Fix grammar, remove filler words, add proper punctuation. Keep the original "
            "meaning and tone.");
}

TEST(MigrationBuiltinRows, ThreeListsWithTheFirstIds) {
  Connection conn = migrated_memory();
  // The ids matter beyond this test, because the list repository tests address groceries as 1 and
  // ideas as 2. An absent value shows as "NULL", and updated_at stays empty until a list is
  // changed.
  EXPECT_EQ(rows(conn, "SELECT id, name, list_type, icon_emoji, description, updated_at FROM lists ORDER BY id"),
            (std::vector<std::string>{
                "1|groceries|shopping|cart|NULL|NULL",
                "2|ideas|general|bulb|NULL|NULL",
                "3|reading|reading|book|NULL|NULL",
            }));
  EXPECT_EQ(value(conn, "SELECT count(*) FROM list_items"), "0");
}

}  // namespace
}  // namespace orlix::db

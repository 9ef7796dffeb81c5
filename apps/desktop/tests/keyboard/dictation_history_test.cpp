// The dictation history: the automatic writer of a delivered dictation and the page's five commands, on the
// test app's manual clock, signed out (owner "local:default").
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "dictation/dictation_app_test.h"
#include "dictation/content_hash.h"
#include "dictation/dictation_history.h"
#include "orlix/db/repository/dictations.h"
#include "records/dictation_entry.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kOwner = "local:default";

class DictationHistoryTest : public DictationAppTest {
 public:
  std::optional<dictation::DictationFailure> save_automatic(std::string_view raw,
                                                           dictation::DictationFormatOutcome outcome,
                                                           const std::optional<app::CursorContext>& context =
                                                               std::nullopt) {
    return dictation::save_dictation_history(state(), kOwner, raw, outcome, context);
  }
  // A row of `owner` stored at the clock's time through the repository, then the clock one second on.
  void add_row(std::string_view owner, db::NewDictation row) {
    auto conn = state().db()->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(db::DictationRepository(clock_).save(**conn, owner, row));
    clock_.advance(1s);
  }
  std::string rows() { return text("SELECT COUNT(*) FROM dictations"); }
  std::string column(std::string_view expression) {
    return text(fmt::format("SELECT {} FROM dictations ORDER BY id DESC LIMIT 1", expression));
  }
  // The ids of the list reply, in order.
  std::vector<std::int64_t> listed(std::string_view args) {
    std::vector<std::int64_t> ids;
    for (const auto& entry : ok_value("list_dictations", args)) ids.push_back(entry["id"].get<std::int64_t>());
    return ids;
  }
};

dictation::DictationFormatOutcome outcome(std::string text = "Hello Ana.", std::string type = "email",
                                          float confidence = 0.9F) {
  return {.formatted_text = std::move(text), .content_type = std::move(type), .confidence = confidence};
}

TEST_F(DictationHistoryTest, TheAutomaticWriterSkipsBlankTextsAndHonoursTheSetting) {
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    std::string raw, formatted;
    bool stored;
  };
  const Case kCases[] = {
      {"blank raw text", std::nullopt, " \n\t", "Hello.", false},
      {"blank formatted text", std::nullopt, "hello", "   ", false},
      {"history turned off with blanks and capitals", " OFF ", "hello", "Hello.", false},
      {"an unrecognised setting leaves it on", "maybe", "hello", "Hello.", true},
      {"no setting", std::nullopt, "hello", "Hello.", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM dictations; DELETE FROM settings WHERE key = 'dictationHistoryEnabled';");
    if (c.setting) set_setting("dictationHistoryEnabled", *c.setting);
    EXPECT_EQ(save_automatic(c.raw, outcome(c.formatted)), std::nullopt);
    EXPECT_EQ(rows(), c.stored ? "1" : "0");
  }
}

TEST_F(DictationHistoryTest, TheAutomaticWriterStoresWhatTheFormattingFound) {
  struct Case {
    const char* name;
    std::string content_type;
    float confidence;
    std::string stored;  // content type | confidence
  };
  const Case kCases[] = {
      {"a blank content type is other", "   ", 0.5F, "other|0.5"},
      {"the repository lower-cases", "Email", 0.5F, "email|0.5"},
      {"above one is one", "note", 1.7F, "note|1.0"},
      {"below zero is zero", "note", -0.2F, "note|0.0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    clock_.advance(100s);  // past the repeat window
    EXPECT_EQ(save_automatic("hello", outcome("Hello.", c.content_type, c.confidence)), std::nullopt);
    EXPECT_EQ(column("content_type || '|' || printf('%.1f', confidence)"), c.stored);
  }

  dictation::DictationFormatOutcome full = outcome("Hi Ana.");
  full.recipient = "Ana";
  full.model = "cloud-proxy";
  full.rules_applied = R"(["fix_grammar"])";
  EXPECT_EQ(save_automatic("hi ana", full, app::CursorContext{.app_name = "Mail", .bundle_id = "org.mail"}),
            std::nullopt);
  EXPECT_EQ(column("source_app || '|' || source_bundle_id || '|' || pipeline_version || '|' || rules_applied || "
                   "'|' || model || '|' || recipient || '|' || owner_key || '|' || content_hash"),
            "Mail|org.mail|v1|[\"fix_grammar\"]|cloud-proxy|Ana|local:default|" +
                dictation::compute_content_hash("hi ana", "Hi Ana.", "email"));
}

TEST_F(DictationHistoryTest, SaveDictationStoresTheArgumentsWithTheFocusedApplication) {
  app().fakes.desktop_input.set_focused_window({.app_name = "Gedit", .app_id = "org.gnome.gedit"});
  const auto entry = ok_value("save_dictation",
                              R"({"rawText":"hi","formattedText":"Hi.","contentType":"Email","confidence":1.7,)"
                              R"("recipient":"Ana","rulesApplied":["a","b"]})");
  EXPECT_EQ(entry.dump(),
            fmt::format(R"({{"confidence":1.7,"contentType":"email","createdAt":"{}",)"
                        R"("formattedText":"Hi.","id":{},"language":null,"model":null,"pipelineVersion":"v1",)"
                        R"("rawText":"hi","recipient":"Ana","rulesApplied":"[\"a\",\"b\"]","sourceApp":"Gedit",)"
                        R"("sourceBundleId":"org.gnome.gedit","subject":null}})",
                        time::format_timestamp(clock_.now(), time::UtcDesignator::PlusZero),
                        entry["id"].get<std::int64_t>()));
  EXPECT_EQ(column("confidence > 1.69 AND confidence < 1.71"), "1") << "the command stores it unchanged";

  install_processor();
  const std::string model = (*state().ai_processor()->read())->model_name();
  const auto with_model = ok_value("save_dictation",
                                   R"({"rawText":"yo","formattedText":"Yo.","contentType":"sms","confidence":0})");
  EXPECT_EQ(with_model["model"], model);
  EXPECT_EQ(with_model["rulesApplied"], nullptr);

  // The key order of the reply itself is the record's.
  const auto reply = call("list_dictations");
  EXPECT_TRUE(reply.starts_with(R"(ok:[{"id":)")) << reply;
  EXPECT_NE(reply.find(R"("sourceBundleId":"org.gnome.gedit","pipelineVersion":"v1",)"
                       R"("rulesApplied":"[\"a\",\"b\"]","model":null})"),
            std::string::npos)
      << reply;
}

TEST_F(DictationHistoryTest, RepeatsWithinNinetySecondsAreOneRowAndTheTwoWritersNeverMatch) {
  constexpr std::string_view kArgs =
      R"({"rawText":"hi","formattedText":"Hi.","contentType":"note","confidence":0.5})";
  const auto first = ok_value("save_dictation", kArgs)["id"];
  clock_.advance(90s);
  EXPECT_EQ(ok_value("save_dictation", kArgs)["id"], first);
  clock_.advance(1s);
  EXPECT_NE(ok_value("save_dictation", kArgs)["id"], first);
  EXPECT_EQ(rows(), "2");

  exec("DELETE FROM dictations");
  EXPECT_EQ(save_automatic("hi", outcome("Hi.", "note", 0.5F)), std::nullopt);
  ok_value("save_dictation", kArgs);
  EXPECT_EQ(rows(), "2") << "line feed and unit separator hash apart";
}

TEST_F(DictationHistoryTest, ListingIsTheOwnersNewestFirstPagedAndFiltered) {
  for (int i = 0; i < 22; ++i) add_row(kOwner, {.raw_text = fmt::format("note {}", i), .formatted_text = "x"});
  add_row(kOwner, {.raw_text = "abc", .formatted_text = "x"});
  add_row("auth:issuer:someone-else", {.raw_text = "abc", .formatted_text = "x"});
  const std::int64_t abc = std::stoll(text("SELECT id FROM dictations WHERE owner_key = 'local:default' AND "
                                           "raw_text = 'abc'"));

  const auto page = listed("{}");
  ASSERT_EQ(page.size(), 20U);
  EXPECT_EQ(page.front(), abc);
  EXPECT_GT(page[0], page[1]);
  EXPECT_EQ(listed(R"({"query":"  "})").size(), 20U) << "a blank query filters nothing";
  EXPECT_EQ(listed(R"({"query":" a_c "})"), std::vector<std::int64_t>{abc});
  EXPECT_EQ(listed(R"({"limit":18446744073709551615,"offset":1})").size(), 22U);
  EXPECT_EQ(listed(R"({"limit":null,"offset":null,"query":null})").size(), 20U);
  EXPECT_TRUE(call("list_dictations", R"({"limit":-1})").starts_with("err:invalid args `limit` for command "
                                                                      "`list_dictations`: "));
}

TEST_F(DictationHistoryTest, ClearingAndDeletingTouchOnlyTheOwnersRows) {
  add_row(kOwner, {.raw_text = "old", .formatted_text = "x"});
  add_row("auth:issuer:someone-else", {.raw_text = "theirs", .formatted_text = "x"});
  clock_.set(clock_.now() - 1s);  // the next row is stored at "now"
  add_row(kOwner, {.raw_text = "now", .formatted_text = "x"});
  clock_.set(clock_.now() - 1s);
  const std::string theirs = text("SELECT id FROM dictations WHERE raw_text = 'theirs'");

  EXPECT_EQ(call("delete_dictation", R"({"id":)" + theirs + "}"), "ok:false");
  EXPECT_EQ(call("delete_dictation", R"({"id":999999})"), "ok:false");
  EXPECT_EQ(call("clear_old_dictations", R"({"days":0})"), "ok:1") << "only the row created before now";
  EXPECT_EQ(call("clear_old_dictations", R"({"days":-1})"), "ok:1") << "a negative count clears everything";
  EXPECT_EQ(rows(), "1");
  EXPECT_EQ(call("clear_old_dictations", R"({"days":9223372036854775807})"),
            R"(err:Failed to clear old dictations: the cut-off of 9223372036854775807 days is out of range)");
  EXPECT_EQ(call("clear_old_dictations", R"({"days":-200000})"),
            R"(err:Failed to clear old dictations: the cut-off of -200000 days is out of range)");
  EXPECT_EQ(call("clear_old_dictations", "{}"),
            "err:invalid args `days` for command `clear_old_dictations`: command clear_old_dictations missing "
            "required key days");

  add_row(kOwner, {.raw_text = "mine", .formatted_text = "x"});
  const std::string mine = text("SELECT id FROM dictations WHERE raw_text = 'mine'");
  EXPECT_EQ(call("delete_dictation", R"({"id":)" + mine + "}"), "ok:true");
  EXPECT_EQ(call("delete_dictation", R"({"id":)" + mine + "}"), "ok:false");
}

TEST_F(DictationHistoryTest, ApplicationsAreGroupedByBundleElseNameAndNamedByTheirNewestRow) {
  add_row(kOwner, {.raw_text = "1", .formatted_text = "x", .source_app = "A1", .source_bundle_id = "A"});
  add_row(kOwner, {.raw_text = "2", .formatted_text = "x", .source_app = "N"});
  add_row(kOwner, {.raw_text = "3", .formatted_text = "x", .source_app = "A1", .source_bundle_id = "A"});
  add_row(kOwner, {.raw_text = "4", .formatted_text = "x", .source_app = "B", .source_bundle_id = "B"});
  add_row(kOwner, {.raw_text = "5", .formatted_text = "x", .source_app = "A2", .source_bundle_id = "A"});
  add_row(kOwner, {.raw_text = "6", .formatted_text = "x"});
  add_row("auth:issuer:someone-else", {.raw_text = "7", .formatted_text = "x", .source_app = "A9",
                                       .source_bundle_id = "A"});

  const auto apps = ok_value("list_dictation_apps");
  ASSERT_EQ(apps.size(), 3U) << apps.dump();
  EXPECT_EQ(apps[0].dump(), R"({"bundleId":"A","count":3,"name":"A2"})");
  std::set<std::string> rest{apps[1].dump(), apps[2].dump()};
  EXPECT_EQ(rest, (std::set<std::string>{R"({"bundleId":"B","count":1,"name":"B"})",
                                          R"({"bundleId":null,"count":1,"name":"N"})"}));
  EXPECT_EQ(call("list_dictation_apps", R"({"limit":1})"), R"(ok:[{"name":"A2","bundleId":"A","count":1}])");
}

TEST(DictationEntryJson, AConfidenceThatIsNoNumberIsWrittenAsNull) {
  db::dictation::Model row{.id = 7, .raw_text = "r", .formatted_text = "f", .content_type = db::ContentType::Sms,
                           .confidence = std::numeric_limits<float>::quiet_NaN(),
                           .created_at = *time::parse_rfc3339("2026-07-19T08:00:00Z")};
  EXPECT_EQ(json::to_text(records::dictation_entry_from(row)),
            R"({"id":7,"rawText":"r","formattedText":"f","contentType":"sms","confidence":null,"recipient":null,)"
            R"("subject":null,"language":null,"createdAt":"2026-07-19T08:00:00+00:00","sourceApp":null,)"
            R"("sourceBundleId":null,"pipelineVersion":null,"rulesApplied":null,"model":null})");
}

}  // namespace
}  // namespace orlix::testing

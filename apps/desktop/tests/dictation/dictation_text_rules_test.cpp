// The pure rules of a dictation's formatting: presets and their cleanup rules, the settings readers, the target
// channel of the focused application, the transcript's intent, the backend mode, the budgets and the audit.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dictation/cleanup_config.h"
#include "dictation/dictation_format_outcome.h"
#include "dictation/dictation_formatter.h"
#include "dictation/dictation_hints.h"
#include "dictation/dictation_presets.h"
#include "dictation/format_and_paste.h"
#include "dictation/target_channel.h"
#include "dictation/transcript_audit.h"
#include "orlix/core/testing/log_capture.h"

namespace orlix::dictation {
namespace {

using app::CursorContext;
using Rules = std::vector<std::string>;
using std::nullopt;

// Rules are compared as vectors, so the order counts: it is the order build_global_cleanup_rules
// gives for empty settings.
const Rules kGlobal{"fix_grammar", "remove_fillers", "smart_punctuation"};

// A title or URL that is left out stays nullopt, which is a different input from an empty string
// such as the title in discord_channels_path.
CursorContext context_of(std::string app_name, std::string bundle_id, std::optional<std::string> title = {},
                         std::optional<std::string> url = {}) {
  return CursorContext{.app_name = std::move(app_name), .bundle_id = std::move(bundle_id),
                       .window_title = std::move(title), .active_url = std::move(url)};
}

// The name is trimmed and its ASCII letters are lower-cased before the lookup. A missing, empty or
// unknown name gives "auto" rather than an error.
TEST(DictationPresets, NormaliseKeepsKnownNamesAndFallsBackToAuto) {
  const struct {
    std::optional<std::string> name;
    const char* expect;
  } cases[] = {
      {" Professional ", "professional"}, {"DEFAULT", "auto"},   {"markdown", "auto"}, {nullopt, "auto"},
      {"", "auto"},                       {"llm_prompt", "llm_prompt"}, {"RAW", "raw"},
      {"\xC3\x89mail", "auto"},  // a non-ASCII capital is not folded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or("(none)"));
    EXPECT_EQ(normalize_preset(c.name), c.expect);
  }
}

// The lookup takes the name as it stands, so callers have to normalise it first. "auto" passes the
// global list through, while "raw" gives no rules even when that list has three. The named presets
// use their own table row in its own order: "code" with the full global list still gives only
// remove_fillers.
TEST(DictationPresets, RulesComeFromTheTableOrTheGlobalList) {
  const struct {
    const char* preset;
    Rules global;
    Rules expect;
  } cases[] = {
      {"Email", kGlobal, kGlobal},  // not normalised: an unknown name
      {"raw", kGlobal, {}},
      {"auto", {}, {}},
      {"auto", kGlobal, kGlobal},
      {"code", kGlobal, {"remove_fillers"}},
      {"casual", {}, {"remove_fillers", "smart_punctuation"}},
      {"email", {}, {"fix_grammar", "smart_punctuation", "remove_fillers", "professional_tone"}},
      {"structured", {}, {"fix_grammar", "smart_punctuation", "remove_fillers"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    EXPECT_EQ(resolve_preset_rules(c.preset, c.global), c.expect);
  }
}

// Both parts are trimmed and a blank one counts as absent, so no separator is left dangling. When
// nothing remains, the result is nullopt and not an empty string.
TEST(DictationPresets, CustomRulesMergeWithABlankLine) {
  const struct {
    const char* name;
    std::optional<std::string> base, custom, expect;
  } cases[] = {
      {"base_alone_trimmed", "  Keep it short.  ", nullopt, "Keep it short."},
      {"blank_custom_is_dropped", "Base.", "   ", "Base."},
      {"both", " Base. ", " Mine. ", "Base.\n\nMine."},
      {"custom_alone", nullopt, "Mine.", "Mine."},
      {"neither", " ", nullopt, nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(merge_custom_rules(c.base, c.custom), c.expect);
  }
}

// The value is trimmed and case-folded before it is compared with the known words. Rows that pair
// a word with the opposite default show that it was really read: "on" with false gives true, "0"
// with true gives false.
TEST(DictationPresets, BooleanSettingsFallBackToTheDefault) {
  const struct {
    std::optional<std::string> value;
    bool default_value, expect;
  } cases[] = {
      {" YES ", false, true}, {"enabled", false, false}, {"", true, true},   {nullopt, true, true},
      {"Off", true, false},   {"0", true, false},        {"maybe", true, true}, {"on", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(none)"));
    EXPECT_EQ(parse_bool_setting(c.value, c.default_value), c.expect);
  }
}

// The whole trimmed and case-folded name has to match, so "gym day" and "workouts" fail although
// each contains a matching word.
TEST(DictationPresets, WorkoutTagNamesAreTheFiveGenericOnes) {
  EXPECT_TRUE(is_workout_tag_name(" Workout "));
  EXPECT_TRUE(is_workout_tag_name("GYM"));
  EXPECT_FALSE(is_workout_tag_name("workouts"));
  EXPECT_FALSE(is_workout_tag_name("gym day"));
  EXPECT_FALSE(is_workout_tag_name(""));
}

TEST(DictationPresets, RawFormatIsTheTextUnchanged) {
  EXPECT_EQ(raw_dictation_format(""), (DictationFormatOutcome{.formatted_text = "", .content_type = "other"}));
  const auto raw = raw_dictation_format("  as said ");
  EXPECT_EQ(raw.formatted_text, "  as said ");
  EXPECT_EQ(raw.confidence, 0.0f);
  EXPECT_FALSE(raw.model || raw.rules_applied || raw.recipient || raw.subject || raw.language);
}

// The first group that matches wins. Assistant words come before note words, so "ChatGPT answers"
// in Notes is llm_prompt, and chat words come before mail words, so Slack with "mail thread" is
// chat_message. Words also match inside longer ones: "task" contains "ask".
TEST(TargetChannel, GroupsDecideInOrder) {
  // The parts are joined with a space before matching, which is how "visual" and "studio" together
  // name an editor. In the non-ASCII row the literal is split because D is a hex digit and would
  // otherwise be read as part of the \x89 escape.
  const struct {
    const char* name;
    CursorContext context;
    std::optional<std::string> expect;
  } cases[] = {
      {"editor_agent", context_of("Cursor", "cursor", "Composer"), "llm_prompt"},
      {"editor_plain_title", context_of("Cursor", "cursor", "main.cpp - project"), "note_or_editor"},
      {"task_in_title_counts_as_ask", context_of("Cursor", "cursor", "Fix task list"), "llm_prompt"},
      {"gmail_in_a_browser", context_of("Firefox", "firefox", "Inbox - Gmail"), "email_draft"},
      {"assistant_in_the_title_wins", context_of("Notes", "org.gnome.Notes", "ChatGPT answers"), "llm_prompt"},
      {"messages", context_of("Messages", "org.gnome.Messages"), "chat_message"},
      {"notes", context_of("Notes", "org.gnome.Notes"), "note_or_editor"},
      {"slack_beats_mail", context_of("Slack", "com.slack.Slack", "mail thread"), "chat_message"},
      {"empty_is_none", context_of("", ""), nullopt},
      {"mail_is_folded", context_of("MAIL", "x"), "email_draft"},
      {"non_ascii_is_not_folded", context_of("\xC3\x89" "DITOR", "x"), nullopt},
      {"separator_spaces_count", context_of("visual", "studio"), "note_or_editor"},
      {"web_host_of_an_assistant", context_of("Firefox", "firefox", "New chat", "https://claude.ai/new"),
       "llm_prompt"},
      {"web_host_of_google_docs", context_of("Firefox", "firefox", "Plan", "https://docs.google.com/d/1"),
       "note_or_editor"},
      {"discord_channels_path", context_of("Firefox", "firefox", "", "https://discord.com/channels/1"),
       "chat_message"},
      {"a_host_ending_in_x_com_is_not_x", context_of("Firefox", "firefox", "Files", "https://dropbox.com/home"),
       nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(target_channel_hint(c.context), c.expect);
  }
}

// Three rules are on by default and professional_tone is off. The list has a fixed order, so
// switching fix_grammar off leaves the other two where they were.
TEST(CleanupConfig, GlobalRulesFollowTheFourSettings) {
  const struct {
    const char* name;
    SettingsMap settings;
    Rules expect;
  } cases[] = {
      {"no_settings", {}, kGlobal},
      {"unknown_word_keeps_the_default", {{"dictationFixGrammar", "maybe"}}, kGlobal},
      {"off_in_capitals", {{"dictationFixGrammar", "OFF"}}, {"remove_fillers", "smart_punctuation"}},
      {"empty_keeps_the_default", {{"dictationFixGrammar", ""}}, kGlobal},
      {"professional_tone_last",
       {{"dictationProfessionalTone", "yes"}},
       {"fix_grammar", "remove_fillers", "smart_punctuation", "professional_tone"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build_global_cleanup_rules(c.settings), c.expect);
  }
}

// Invalid input leaves nothing behind: a readable object followed by stray text gives an empty map
// and one warning, not the part that could be read. A blank or missing setting gives the empty map
// silently.
TEST(CleanupConfig, AppPresetsWarnOnlyForAnInvalidObject) {
  const struct {
    const char* name;
    std::optional<std::string> value;
    AppPresets expect;
    std::size_t warnings;
  } cases[] = {
      {"blank", "   ", {}, 0},
      {"missing", nullopt, {}, 0},
      {"array", "[]", {}, 1},
      {"number_member", R"({"Slack": 1})", {}, 1},
      {"trailing_text", R"({"Slack": "casual"} x)", {}, 1},
      {"object", R"( {"Slack": "casual", "com.example": "code"} )", {{"Slack", "casual"}, {"com.example", "code"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own capture; with a shared one the last row would count the three
    // earlier warnings instead of 0.
    log::testing::LogCapture logs;
    EXPECT_EQ(parse_dictation_app_presets(c.value), c.expect);
    EXPECT_EQ(logs.count_starting_with("Failed to parse dictationAppPresets setting: "), c.warnings);
  }
}

// The bundle id is tried first, then the application's name, then the default preset. An entry of
// "auto" does not end the search: Safari with "auto" under its bundle id and "email" under its
// name gives "email".
TEST(CleanupConfig, PresetForAContext) {
  const CursorContext safari = context_of("Safari", "com.apple.Safari");
  const struct {
    const char* name;
    std::optional<CursorContext> context;
    AppPresets presets;
    const char* default_preset;
    const char* expect;
  } cases[] = {
      {"bundle_beats_name", safari, {{"com.apple.Safari", "casual"}, {"Safari", "email"}}, "auto", "casual"},
      {"auto_bundle_is_passed_over", safari, {{"com.apple.Safari", "auto"}, {"Safari", "email"}}, "auto", "email"},
      {"case_folded_name", context_of("Slack", "x"), {{"SLACK", "code"}}, "auto", "code"},
      {"value_is_normalised", context_of("Slack", "x"), {{"Slack", "Professional "}}, "auto", "professional"},
      {"default_preset_when_nothing_matches", context_of("Gedit", "x"), {{"Slack", "code"}}, "casual", "casual"},
      {"default_word_is_auto", nullopt, {}, "default", "auto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve_preset_for_context(c.context, c.presets, c.default_preset), c.expect);
  }
}

TEST(DictationHints, RequestedModeAndCloudMode) {
  EXPECT_EQ(normalize_requested_dictation_mode(" Email "), "email");
  EXPECT_EQ(normalize_requested_dictation_mode("message"), "sms");
  EXPECT_EQ(normalize_requested_dictation_mode("txt"), nullopt);
  EXPECT_EQ(normalize_requested_dictation_mode("  "), nullopt);

  const auto chat = context_of("Slack", "com.slack.Slack");
  // All three sources are given here, and the explicit request wins over the preset's "email".
  EXPECT_EQ(resolve_cloud_dictation_mode("sms", "email", chat), "sms");
  EXPECT_EQ(resolve_cloud_dictation_mode(nullopt, resolve_preset_mode_override("structured"), nullopt), "note");
  EXPECT_EQ(resolve_cloud_dictation_mode(nullopt, resolve_preset_mode_override("casual"), chat), "sms");
  EXPECT_EQ(resolve_cloud_dictation_mode(nullopt, nullopt, context_of("Gedit", "gedit", "Draft")), nullopt);
  EXPECT_EQ(resolve_cloud_dictation_mode(nullopt, nullopt, nullopt), nullopt);
}

// Workout words are tried before shopping words, so the first row is a workout_log although it
// also says "buy". Matching does not stop at word boundaries: "undo it" is a task_list, with "do"
// only the tail of a longer word.
TEST(DictationHints, IntentOfTheTranscript) {
  const struct {
    const char* transcript;
    std::optional<std::string> expect;
  } cases[] = {
      {"squat 5x5 then buy protein", "workout_log"},
      {"Buy milk and eggs", "shopping_list"},
      {"I need to call the garage", "task_list"},
      {"\xC3\x80 faire : appeler le garage", nullopt},
      {"undo it", "task_list"},
      {"hello there", nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transcript);
    EXPECT_EQ(transcript_intent_hint(c.transcript), c.expect);
  }
}

// Hints that differ only in case collapse into the context's spelling, and different ones are
// joined with "|".
TEST(DictationHints, MergeKeepsTheContextHintFirst) {
  EXPECT_EQ(merge_context_target_hint("llm_prompt", "LLM_PROMPT"), "llm_prompt");
  EXPECT_EQ(merge_context_target_hint("email_draft", "task_list"), "email_draft|task_list");
  EXPECT_EQ(merge_context_target_hint(nullopt, "task_list"), "task_list");
  EXPECT_EQ(merge_context_target_hint(nullopt, nullopt), nullopt);
}

TEST(DictationBudgets, BackendAndFormatAndPasteLimits) {
  using std::chrono::seconds;
  // The values fit 8 s plus one for each full 350 of the first argument: 349 adds nothing, 700
  // adds two. 8400 would come to 32 s and is held at the cap of 30. With false the base is 6 s.
  EXPECT_EQ(dictation_backend_timeout(349, true), seconds(8));
  EXPECT_EQ(dictation_backend_timeout(350, true), seconds(9));
  EXPECT_EQ(dictation_backend_timeout(700, true), seconds(10));
  EXPECT_EQ(dictation_backend_timeout(0, false), seconds(6));
  EXPECT_EQ(dictation_backend_timeout(8400, true), seconds(30));
  EXPECT_EQ(dictation_backend_timeout(10000, false), seconds(30));
  // Here the values fit 8 s plus one for each full 250: 2000 gives 8 + 8 = 16, 249 adds nothing,
  // and 10000 would come to 48 s but stops at 35.
  EXPECT_EQ(format_and_paste_time_limit(2000), seconds(16));
  EXPECT_EQ(format_and_paste_time_limit(249), seconds(8));
  EXPECT_EQ(format_and_paste_time_limit(10000), seconds(35));
}

TEST(TranscriptAudit, TrimsAndLogsTheCounts) {
  log::testing::LogCapture logs;
  // The rate is taken from the trimmed text: 5 characters over 2 s make 2.5, where the 9 raw ones
  // would make 4.5.
  EXPECT_EQ(audit_and_normalize_transcript("run1", "Gladia", "  hello  ", 2000), "hello");
  EXPECT_TRUE(logs.has("Dictation transcript audit: run_id=run1, provider=Gladia, raw_chars=9, normalized_chars=5, "
                       "delta_chars=4, chars_per_s_audio=2.5, normalized=true"));
  // A transcript that trims to nothing is still logged, and a duration of 0 gives a rate of 0.0
  // instead of a division by zero.
  EXPECT_EQ(audit_and_normalize_transcript("run2", "Gladia", "   ", 0), nullopt);
  EXPECT_TRUE(logs.has("Dictation transcript audit: run_id=run2, provider=Gladia, raw_chars=3, normalized_chars=0, "
                       "delta_chars=3, chars_per_s_audio=0.0, normalized=true"));
}

}  // namespace
}  // namespace orlix::dictation

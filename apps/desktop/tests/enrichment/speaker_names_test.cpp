// Speaker names in transcripts and in the note's metadata, and the payloads of the note progress events.
#include "enrichment/speaker_names.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "enrichment/note_ai_progress.h"
#include "platform/testing/recording_event_sink.h"

namespace orlix::enrichment {
namespace {

// Every refusal of these checks is the caller's input to mend.
std::string outcome(const EnrichmentResult<std::string>& r) {
  if (r) return "ok:" + r.value();
  EXPECT_EQ(r.error().kind(), EnrichmentFailureKind::InvalidInput) << r.error().text();
  return "err:" + r.error().text();
}

TEST(ApplySpeakerNames, OnlyNamedLabelsOfSpeakerLinesChange) {
  const std::map<std::string, std::string> names{{"1", "Alice"}, {"2", "Bob"}};
  const struct {
    const char* name;
    const char* text;
    const char* expect;
  } cases[] = {
      {"named label", "Speaker 1: hello there\n", "Alice: hello there\n"},
      {"CRLF kept", "Speaker 1: hi\r\nSpeaker 2: yo\r\n", "Alice: hi\r\nBob: yo\r\n"},
      {"last line without newline", "intro\nSpeaker 2:x", "intro\nBob:x"},
      {"lower-case speaker", "speaker 1: hi\n", "speaker 1: hi\n"},
      {"no colon", "Speaker 1\nSpeaker 1 says hi\n", "Speaker 1\nSpeaker 1 says hi\n"},
      {"absent label 12", "Speaker 12: hi\n", "Speaker 12: hi\n"},
      {"label untrimmed", "Speaker 1 : hi\n", "Speaker 1 : hi\n"},
      {"first colon ends the label", "Speaker 1: at 10:30\n", "Alice: at 10:30\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(meeting::apply_speaker_names(c.text, names), c.expect);
  }
  EXPECT_EQ(meeting::apply_speaker_names("Speaker 1: hi\n", {}), "Speaker 1: hi\n");
}

TEST(SpeakerNameChecks, IdsAndNames) {
  const struct {
    const char* id;
    const char* expect;
  } ids[] = {{"1234567", "err:Speaker id is invalid."}, {"12a", "err:Speaker id is invalid."},
             {"   ", "err:Speaker id is invalid."},   {" 123456 ", "ok:123456"},
             {"07", "ok:07"}};
  for (const auto& c : ids) EXPECT_EQ(outcome(enrichment::checked_speaker_id(c.id)), c.expect) << c.id;

  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "é";
  EXPECT_EQ(outcome(enrichment::checked_speaker_name(eighty)), "ok:" + eighty);
  EXPECT_EQ(outcome(enrichment::checked_speaker_name(eighty + "é")), "err:Speaker name must be 80 characters or fewer.");
  EXPECT_EQ(outcome(enrichment::checked_speaker_name("Ana\tMaria")), "err:Speaker name must be 80 characters or fewer.");
  EXPECT_EQ(outcome(enrichment::checked_speaker_name("Ana\xC2\x85Maria")), "err:Speaker name must be 80 characters or fewer.");
  EXPECT_EQ(outcome(enrichment::checked_speaker_name("  Ana  ")), "ok:Ana");
}

TEST(SpeakerNamesInMetadata, SetRemoveAndRefuse) {
  const struct {
    const char* name;
    std::optional<std::string> metadata;
    const char* id;
    const char* display;
    const char* expect;
  } cases[] = {
      {"added beside other keys", R"({"z":1,"speakerNames":{"1":"A"}})", "2", "Bob",
       R"(ok:{"speakerNames":{"1":"A","2":"Bob"},"z":1})"},
      {"replaced", R"({"speakerNames":{"1":"A"}})", "1", "Bob", R"(ok:{"speakerNames":{"1":"Bob"}})"},
      {"blank removes", R"({"speakerNames":{"1":"A","2":"B"}})", "1", "", R"(ok:{"speakerNames":{"2":"B"}})"},
      {"removing an absent id creates the map", R"({"x":true})", "3", "", R"(ok:{"speakerNames":{},"x":true})"},
      {"no metadata", std::nullopt, "1", "A", R"(ok:{"speakerNames":{"1":"A"}})"},
      {"unreadable metadata is replaced", "not json", "1", "A", R"(ok:{"speakerNames":{"1":"A"}})"},
      {"a repeated key keeps the other keys, its last value counting", R"({"title":"x","tone":"a","tone":"b"})", "1",
       "A", R"(ok:{"speakerNames":{"1":"A"},"title":"x","tone":"b"})"},
      {"a repeated speaker keeps the other names", R"({"speakerNames":{"1":"A","1":"B","2":"C"},"z":0})", "3", "D",
       R"(ok:{"speakerNames":{"1":"B","2":"C","3":"D"},"z":0})"},
      {"a repeated key in a value that is not an object", R"([{"a":1,"a":2}])", "1", "A",
       "err:Note metadata is not an object"},
      {"not an object", "[1]", "1", "A", "err:Note metadata is not an object"},
      {"speakerNames not an object", R"({"speakerNames":[]})", "1", "A", "err:speakerNames metadata is not an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(enrichment::with_speaker_name(c.metadata, c.id, c.display)), c.expect);
  }
}

TEST(NoteAiProgress, PayloadsAndAFailingSink) {
  platform::testing::RecordingEventSink events;
  enrichment::emit_note_ai_progress(events, 42, "analysis", std::nullopt, std::nullopt, "Extracting summary, tags, and actions");
  enrichment::emit_note_ai_progress(events, 42, "transcribing", 2, 3, "Clip 2/3");
  enrichment::emit_note_ai_progress(events, 42, "completed", std::nullopt, std::nullopt, std::nullopt);
  enrichment::emit_note_ai_complete(events, 42);
  const auto recorded = events.events();
  ASSERT_EQ(recorded.size(), 4u);
  std::vector<std::string> lines;
  for (const auto& e : recorded) lines.push_back(e.name + " " + e.payload.dump());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"(note-ai-progress {"currentClip":null,"detail":"Extracting summary, tags, and actions","noteId":42,"phase":"analysis","totalClips":null})",
                       R"(note-ai-progress {"currentClip":2,"detail":"Clip 2/3","noteId":42,"phase":"transcribing","totalClips":3})",
                       R"(note-ai-progress {"currentClip":null,"detail":null,"noteId":42,"phase":"completed","totalClips":null})",
                       "note-ai-complete 42"}));

  events.set_failing(true);
  enrichment::emit_note_ai_progress(events, 42, "failed", std::nullopt, std::nullopt, "boom");  // returns all the same
  enrichment::emit_note_ai_complete(events, 42);
  EXPECT_EQ(events.attempts(), 6u);
}

}  // namespace
}  // namespace orlix::enrichment

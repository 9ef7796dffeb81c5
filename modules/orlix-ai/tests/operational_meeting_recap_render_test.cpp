/*
 * Checks the two results derived from an OperationalMeetingRecap: the French plain-text recap and
 * the map from speaker number to name. Recaps are built directly in code, with no JSON involved,
 * and the inputs carry stray spaces, blank entries and repeated labels to show what is cleaned and
 * what is dropped. Both results use the same speaker_resolutions but match labels differently, and
 * the last test sets them side by side.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "orlix/ai/operational_meeting_recap.h"

namespace orlix::ai {
namespace {

// Sets only the title and status and leaves the rest at its defaults, so a topic from here has no
// content until a test adds some.
OperationalMeetingTopic topic(std::string title, TopicStatus status) {
  return OperationalMeetingTopic{.title = std::move(title), .status = status};
}

TEST(RenderDetailedRecap, WritesTheFrenchRecapOfEveryTopic) {
  OperationalMeetingRecap recap{.title = "Comité"};
  // Runs of spaces and line breaks shrink to a single space and the ends are trimmed, giving
  // "Facturation client" and "Retards clients". Blank list entries get no bullet, and an action
  // with blank text is dropped even though it names an owner.
  auto billing = topic("  Facturation   client ", TopicStatus::Decided);
  billing.context = " Retards\nclients ";
  billing.arbitration = {"Stripe plutôt que maison", "  "};
  billing.outcomes = {"Migration en avril"};
  billing.figures = {"12 k€"};
  billing.actions = {{.owner = " Speaker 2 ", .action = "Chiffrer la  migration", .due_date = "fin mars"},
                     {.owner = "Léa", .action = "   "}};
  auto hiring = topic("Recrutement", TopicStatus::Open);
  hiring.open_points = {"Budget"};
  hiring.actions = {{.owner = "Speaker 3", .action = "Relancer"}, {.action = "Publier l'offre", .due_date = " "}};
  // The two middle topics leave no trace, not even an extra blank line, because they have nothing
  // beyond a title.
  recap.topic_recaps = {billing, topic("   ", TopicStatus::Open), topic("Sans contenu", TopicStatus::Delivered), hiring};
  // Labels are trimmed before matching, so both entries claim "Speaker 2" and the later one wins:
  // the action prints "Alice", not "Bob". "Speaker 3" has no entry and keeps its label.
  recap.speaker_resolutions = {{.labels = {"Speaker 2"}, .name = "Bob"}, {.labels = {" Speaker 2", ""}, .name = " Alice "}};

  // Empty sections lose their heading as well. A missing owner and a blank or missing due date
  // print as a dash, so an action line keeps its three parts. The recap's own title does not
  // appear, and the text ends without a line break.
  EXPECT_EQ(recap.render_detailed_recap(),
            "Facturation client \u00B7 ACT\u00C9\n"
            "Contexte : Retards clients\n"
            "Arbitrages\n"
            "\u2022 Stripe plut\u00F4t que maison\n"
            "R\u00E9sultat\n"
            "\u2022 Migration en avril\n"
            "Chiffres\n"
            "\u2022 12 k\u20AC\n"
            "Actions\n"
            "\u2022 Alice \u2192 Chiffrer la migration \u2192 fin mars\n"
            "\n"
            "Recrutement \u00B7 OUVERT\n"
            "\u00C0 trancher\n"
            "\u2022 Budget\n"
            "Actions\n"
            "\u2022 Speaker 3 \u2192 Relancer \u2192 \u2014\n"
            "\u2022 \u2014 \u2192 Publier l'offre \u2192 \u2014");
}

TEST(RenderDetailedRecap, RendersNothingWithoutATopicThatHasContent) {
  OperationalMeetingRecap recap{.title = "Sync"};
  EXPECT_EQ(recap.render_detailed_recap(), std::nullopt);
  recap.topic_recaps = {topic(" ", TopicStatus::Decided), topic("Titre seul", TopicStatus::Incident)};
  EXPECT_EQ(recap.render_detailed_recap(), std::nullopt);
  // An owner does not count as content; with its text blank, the action goes and the topic goes
  // with it.
  auto blank_action_only = topic("Budget", TopicStatus::Open);
  blank_action_only.actions = {{.owner = "Léa", .action = " \n "}};
  recap.topic_recaps = {blank_action_only};
  EXPECT_EQ(recap.render_detailed_recap(), std::nullopt);
}

TEST(RenderDetailedRecap, PrintsEveryStatusLabel) {
  const std::pair<TopicStatus, std::string_view> labels[] = {
      {TopicStatus::Decided, "ACT\u00C9"},      {TopicStatus::PartiallyDecided, "PARTIELLEMENT ACT\u00C9"},
      {TopicStatus::Delivered, "LIVR\u00C9"},   {TopicStatus::Open, "OUVERT"},
      {TopicStatus::Deferred, "REPORT\u00C9"},  {TopicStatus::Incident, "INCIDENT"},
      {TopicStatus::Information, "INFORMATION"}};
  for (const auto& [status, label] : labels) {
    SCOPED_TRACE(label);
    auto t = topic("T", status);
    // One figure gives the topic content; without it nothing would be rendered and the label could
    // not be seen.
    t.figures = {"1"};
    OperationalMeetingRecap recap{.title = "x", .topic_recaps = {t}};
    EXPECT_EQ(recap.render_detailed_recap(), "T \u00B7 " + std::string(label) + "\nChiffres\n\u2022 1");
  }
}

TEST(AiSpeakerNames, MapsSpeakerNumbersToTheFirstNameResolved) {
  OperationalMeetingRecap recap{.title = "x"};
  // The speaker word is matched in any case and in several languages, and the digits are kept as
  // text, so "07" stays "07". The second entry adds nothing: number 1 already belongs to Alice,
  // and the other labels have extra words, no digits, a sign or an unlisted word. The third has a
  // blank name, so 8 is left out.
  recap.speaker_resolutions = {
      {.labels = {"SPEAKER 3", "Intervenant 2", "hablante   07", "Sprecher 1"}, .name = " Alice "},
      {.labels = {"speaker 1", "Speaker 4 bis", "speaker", "Speaker two", "Locuteur 5", "Speaker -6"}, .name = "Bob"},
      {.labels = {"Speaker 8"}, .name = "  "},
  };
  const std::map<std::string, std::string> expect = {{"07", "Alice"}, {"1", "Alice"}, {"2", "Alice"}, {"3", "Alice"}};
  EXPECT_EQ(recap.ai_speaker_names(), expect);
}

TEST(AiSpeakerNames, DiffersFromTheRendererWhereALabelIsResolvedTwice) {
  // The renderer maps whole labels and lets the last resolution win; the speaker map keys numbers and keeps
  // the first.
  auto t = topic("Budget", TopicStatus::Open);
  t.actions = {{.owner = "Speaker 1", .action = "Chiffrer"}};
  OperationalMeetingRecap recap{.title = "x", .topic_recaps = {t}};
  recap.speaker_resolutions = {{.labels = {"Speaker 1"}, .name = "Alice"}, {.labels = {"Speaker 1"}, .name = "Bob"}};
  EXPECT_EQ(recap.render_detailed_recap(), "Budget \u00B7 OUVERT\nActions\n\u2022 Bob \u2192 Chiffrer \u2192 \u2014");
  EXPECT_EQ(recap.ai_speaker_names(), (std::map<std::string, std::string>{{"1", "Alice"}}));
}

}  // namespace
}  // namespace orlix::ai

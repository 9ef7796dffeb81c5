// The reply a command answers with: the front end's text of an error, and an outcome's or a room's result
// turned into the reply body or its failure's text.
#include "commands/reply.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "commands/room_reply.h"

namespace orlix::commands {
namespace {

// The body of a reply, or its failure's text marked as such.
std::string shown(const Reply& reply) { return reply ? reply->text : "refused: " + reply.error().message(); }

TEST(CommandReply, BareErrorDropsTheKindsPrefixOnlyWhereTheMessageIsTheText) {
  struct Case {
    const char* name;
    error::Error error;
    std::string display;  // as CommandError(e)
    std::string bare;     // as bare_error(e)
  };
  // `CommandError` keeps the kind's prefix in all cases, while `bare_error` drops it for the io
  // and external service kinds: "IO error: disk full" becomes "disk full", but "Not found: Note 4"
  // stays whole.
  const Case cases[] = {
      {"io", error::Error::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "IO error: No such file or directory (os error 2)", "No such file or directory (os error 2)"},
      {"io_message", error::Error::io_message("disk full"), "IO error: disk full", "disk full"},
      {"external_service", error::Error::external_service("xdg-open failed"),
       "External service error: xdg-open failed", "xdg-open failed"},
      {"other_kinds_keep_it", error::Error::not_found("Note 4"), "Not found: Note 4", "Not found: Note 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandError(c.error).message(), c.display);
    EXPECT_EQ(bare_error(c.error).message(), c.bare);
  }
}

TEST(CommandReply, AnOutcomeAnswersItsBodyOrItsErrorsText) {
  const std::vector<std::string> languages = {"fr", "en"};
  // A value becomes JSON text, here an array of strings in the vector's order.
  EXPECT_EQ(shown(reply_of(Outcome<std::vector<std::string>>(languages))), R"(["fr","en"])");
  EXPECT_EQ(shown(reply_of(Outcome<int>(error::Error::validation("bad")))), "refused: Validation error: bad");
  // An outcome without a value of its own is answered with JSON null, while its failure keeps its
  // text.
  EXPECT_EQ(shown(null_reply_of(Outcome<std::monostate>(std::monostate{}))), "null");
  EXPECT_EQ(shown(null_reply_of(Outcome<std::monostate>(CommandError("Audio not available")))),
            "refused: Audio not available");
}

// A kind made up for this test. The replies below show only the texts, so the kind itself never
// reaches the front end.
enum class ShelfKind { Missing, Store };
using ShelfFailure = RoomFailure<ShelfKind>;

TEST(CommandReply, ARoomFailureAnswersTheTextItCarries) {
  using Shelved = Expected<std::string, ShelfFailure>;
  // The string a"b holds a quote, which has to arrive escaped inside a quoted JSON string.
  EXPECT_EQ(shown(reply_of(Shelved(std::string("a\"b")))), R"("a\"b")");
  EXPECT_EQ(shown(reply_of(Shelved(ShelfFailure(ShelfKind::Missing, "Shelf not found")))), "refused: Shelf not found");
  // The cause's text, with its own prefix, is appended directly to the lead, so the lead has to
  // bring its colon and space: "Failed to save shelf: " and "Database error: locked".
  EXPECT_EQ(shown(reply_of(Shelved(ShelfFailure(ShelfKind::Store, "Failed to save shelf: ",
                                                error::Error::database_message("locked"))))),
            "refused: Failed to save shelf: Database error: locked");
  using Done = Expected<std::monostate, ShelfFailure>;
  EXPECT_EQ(shown(null_reply_of(Done(std::monostate{}))), "null");
  // `null_reply_of` changes only the success side; a room's failure reads the same as through
  // `reply_of`.
  EXPECT_EQ(shown(null_reply_of(Done(ShelfFailure(ShelfKind::Missing, "Shelf not found")))),
            "refused: Shelf not found");
}

}  // namespace
}  // namespace orlix::commands

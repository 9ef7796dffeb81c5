/*
 * Sends events through the process-wide log functions and checks what arrives at a recording sink.
 * The first call of installed_sink installs the filter and the sink; later calls return the same
 * sink after emptying it, so a test does not see records left by an earlier one. Each take removes
 * what it returns, which lets a test check its events in stages. The text tests check escaping
 * first with fmt alone and then in an event that travels the whole way.
 */
#include "orlix/core/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace orlix::log {
namespace {

// Owns copies of an event's parts. The defaulted equality lets a test compare a whole vector of
// records, so a surplus, missing or reordered event fails too.
struct Record {
  Level level;
  std::string target;
  std::string message;
  friend bool operator==(const Record&, const Record&) = default;
};

class RecordingSink : public Sink {
 public:
  void write(Level level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex_);
    // The views are copied into strings because the record is kept after this call, when the text
    // behind them may be gone.
    records_.push_back({level, std::string(target), std::string(message)});
  }
  std::vector<Record> take() {
    std::lock_guard lock(mutex_);
    // Moves the records out and leaves an empty vector under the same lock as write, so no event
    // is lost or returned twice.
    return std::exchange(records_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Record> records_;
};

// The sink is process-wide and can be installed once, so every test of this file shares one installation.
RecordingSink& installed_sink() {
  // The static initializer runs once per process, however many tests call this function. The plain
  // pointer is taken before ownership moves to install, because owned is null afterwards.
  static RecordingSink* sink = [] {
    auto owned = std::make_unique<RecordingSink>();
    auto* raw = owned.get();
    // The tests below rely on these levels: Info by default, Debug for "orlix_db" and Warn for
    // "orlix_db::sqlite".
    auto filter = Filter::parse("info,orlix_db=debug,orlix_db::sqlite=warn");
    EXPECT_TRUE(filter);
    EXPECT_TRUE(install(std::move(*filter), std::move(owned)));
    return raw;
  }();
  sink->take();
  return *sink;
}

// Counts how often it is formatted, to show that rejected events are never formatted.
struct Counted {
  // Points to a counter owned by the test, so that formatting can raise it through a const
  // reference.
  int* formatted;
};

}  // namespace
}  // namespace orlix::log

// A specialization of fmt::formatter has to stand in a namespace that encloses fmt, so orlix::log
// is closed before it and reopened after it. The base class supplies the parsing of the format
// specification.
template <>
struct fmt::formatter<orlix::log::Counted> : fmt::formatter<std::string_view> {
  auto format(const orlix::log::Counted& c, fmt::format_context& ctx) const {
    ++*c.formatted;
    return fmt::formatter<std::string_view>::format("counted", ctx);
  }
};

namespace orlix::log {
namespace {

// "orlix_db::query" has no directive of its own and passes at Debug through "orlix_db". The events
// cover a text argument, a number, no argument at all and a temporary string.
TEST(Log, PassingEventsReachTheSinkFormatted) {
  auto& sink = installed_sink();
  info("orlix_db", "Connecting to database using locator: {}", "sqlite:/tmp/x.db?mode=rwc");
  debug("orlix_db::query", "{} rows", 3);
  warn(kSqlTarget, "slow");
  error("orlix_desktop", "failed: {}", std::string("boom"));
  EXPECT_EQ(sink.take(), (std::vector<Record>{
                             {Level::Info, "orlix_db", "Connecting to database using locator: sqlite:/tmp/x.db?mode=rwc"},
                             {Level::Debug, "orlix_db::query", "3 rows"},
                             {Level::Warn, "orlix_db::sqlite", "slow"},
                             {Level::Error, "orlix_desktop", "failed: boom"},
                         }));
}

// Each of the three events is one step too detailed for a different directive: Debug against the
// Info default, Info against Warn, and Trace against Debug.
TEST(Log, RejectedEventsAreNeitherFormattedNorWritten) {
  auto& sink = installed_sink();
  int formatted = 0;
  debug("orlix_desktop", "{}", Counted{&formatted});
  info(kSqlTarget, "{}", Counted{&formatted});
  trace("orlix_db", "{}", Counted{&formatted});
  EXPECT_EQ(formatted, 0);
  EXPECT_TRUE(sink.take().empty());

  // The counter must move for an accepted event; otherwise the zero above would prove nothing.
  info("orlix_desktop", "{}", Counted{&formatted});
  EXPECT_EQ(formatted, 1);
  EXPECT_EQ(sink.take(), (std::vector<Record>{{Level::Info, "orlix_desktop", "counted"}}));
}

// The shared installation has to come first, or the install below would be the first one and
// succeed. A replaced filter would show as an extra Debug record, a replaced sink as a missing
// Info record.
TEST(Log, ASecondInstallIsRefusedAndChangesNothing) {
  auto& sink = installed_sink();
  EXPECT_FALSE(install(Filter::parse("trace").value(), std::make_unique<RecordingSink>()));
  debug("orlix_desktop", "still filtered by the first filter");
  info("orlix_desktop", "still the first sink");
  EXPECT_EQ(sink.take(), (std::vector<Record>{{Level::Info, "orlix_desktop", "still the first sink"}}));
}

TEST(Log, UntrustedTextCannotBreakTheLineOrReachTheTerminal) {
  const struct {
    const char* name;
    // A view carries its own length, which the row that begins with a NUL byte needs.
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"plain_text_is_unchanged", "script blocked: Ünïcode ok", "script blocked: Ünïcode ok"},
      {"line_breaks_and_tabs", "a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
      {"escape_sequence", "\x1b[31mred\x1b[0m", "\\u{1b}[31mred\\u{1b}[0m"},
      {"other_c0_controls_and_del", std::string_view("\0\x01\x07\x08\x0b\x0c\x1f\x7f", 8),
       "\\u{0}\\u{1}\\u{7}\\u{8}\\u{b}\\u{c}\\u{1f}\\u{7f}"},
      {"c1_controls_in_utf8", "\xc2\x9b" "31m \xc2\x85 \xc2\xa0", "\\u{9b}31m \\u{85} \xc2\xa0"},
      // A backslash is doubled, so that the text "\n" stays distinguishable from an escaped line feed.
      {"backslash_stays_unambiguous", "C:\\new \\u{1b}", "C:\\\\new \\\\u{1b}"},
      {"truncated_utf8_is_passed_on", "end\xc2", "end\xc2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fmt::format("Frontend event: {}", untrusted(c.text)), "Frontend event: " + std::string(c.written));
  }
}

// The message imitates a complete log line after a line feed. Once escaped it stays inside one
// record, with its printable characters unchanged and the fixed part of the format untouched.
TEST(Log, UntrustedTextIsEscapedInTheEventThatReachesTheSink) {
  auto& sink = installed_sink();
  const std::string message = "ok\n2024-05-01T00:00:00Z \x1b[31merror\x1b[m orlix_desktop: forged";
  error("orlix_desktop", "Clerk bootstrap error: {}", untrusted(message));
  EXPECT_EQ(sink.take(), (std::vector<Record>{{Level::Error, "orlix_desktop",
                                               "Clerk bootstrap error: ok\\n2024-05-01T00:00:00Z \\u{1b}[31merror"
                                               "\\u{1b}[m orlix_desktop: forged"}}));
}

}  // namespace
}  // namespace orlix::log

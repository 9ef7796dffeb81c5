// The dictation history end to end: one orlix-cli session, signed out and without a display, on a temporary HOME.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_session.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// Sends seven requests to one session as a single prepared input, then checks the replies by
// position, so the order of the input lines fixes what each index below refers to.
TEST(DictationHistorySession, SavesListsRanksDeletesAndClears) {
  TempDir home;
  const std::string save = R"({"rawText":"hi ana","formattedText":"Hi Ana.","contentType":"Email","confidence":0.8})";
  // The deletes name id 1 outright because the whole input is written before any reply exists; a
  // fresh home makes the first saved row 1.
  const std::string input = cli_request_line("save_dictation", save) + cli_request_line("save_dictation", save) +
                            cli_request_line("list_dictations", R"({"query":"ana"})") + cli_request_line("list_dictation_apps", "{}") +
                            cli_request_line("delete_dictation", R"({"id":1})") + cli_request_line("delete_dictation", R"({"id":1})") +
                            cli_request_line("clear_old_dictations", R"({"days":-1})");
  const auto r = run_cli_session(home.path(), input, {{"SPDLOG_LEVEL", "warn"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<json::Value> lines;
  // Events share standard output with the replies, so they are dropped to keep lines[i] the answer
  // to request i.
  for (auto& line : json_lines_of(r.out)) {
    if (line.contains("ok") || line.contains("err")) lines.push_back(std::move(line));
  }
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0]["ok"]["id"], 1) << lines[0];
  EXPECT_EQ(lines[0]["ok"]["contentType"], "email");
  EXPECT_EQ(lines[0]["ok"]["sourceApp"], nullptr) << "no display, no focused application";
  EXPECT_EQ(lines[1]["ok"]["id"], 1) << "the same dictation at once is the same row";
  ASSERT_EQ(lines[2]["ok"].size(), 1u) << lines[2];
  EXPECT_EQ(lines[2]["ok"][0]["formattedText"], "Hi Ana.");
  // The only saved row has a null sourceApp, which leaves no application to list.
  EXPECT_EQ(lines[3]["ok"], json::Value::array());
  EXPECT_EQ(lines[4]["ok"], true);
  // Deleting the same id again is answered with false, not with an err reply.
  EXPECT_EQ(lines[5]["ok"], false);
  // The first delete already removed the only row, so nothing is left to clear.
  EXPECT_EQ(lines[6]["ok"], 0);
}

}  // namespace
}  // namespace orlix::testing

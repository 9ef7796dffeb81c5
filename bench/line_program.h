// A program a benchmark talks to one line at a time over its standard input and output: `orlix-cli session`,
// the text window the paste benchmark types into, the baseline paster.
//   bench::LineProgram session({cli, "session"}, env, work / "session.err");
//   auto answer = bench::cli_request(session, R"({"cmd":"get_notes","args":{"limit":50}})");
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace orlix::bench {

class LineProgram {
 public:
  // Starts argv with exactly `env`; its standard error goes to `errors`.
  LineProgram(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
              const std::filesystem::path& errors);

  bool started() const { return child_.started(); }
  // Writes `line` and a line feed; false when the pipe failed.
  bool send(const std::string& line);
  // The next line the program printed, without its line feed; nothing once its output ended.
  std::optional<std::string> next_line();
  // `line` sent and the next line printed.
  std::optional<std::string> ask(const std::string& line);
  // Ends the input and waits for the program to finish; its exit status.
  int finish();

 private:
  ChildProcess child_;
  std::string buffered_;
};

// One request without an id to an `orlix-cli session` and its answer line ({"ok":...} or {"err":...}), the
// event lines printed before it skipped; nothing when the session ended.
std::optional<std::string> cli_request(LineProgram& session, const std::string& line);

// Whether `answer` is a successful reply.
bool is_ok_answer(const std::string& answer);

}  // namespace orlix::bench

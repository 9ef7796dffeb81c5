/*
 * Exchanges whole lines with a child process over its pipes, blocking until each is written or
 * read. Bytes read past a line feed stay buffered for the next call, so lines come back in the
 * order printed.
 */
#include "line_program.h"

#include <unistd.h>

#include <cerrno>

namespace orlix::bench {

LineProgram::LineProgram(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                         const std::filesystem::path& errors)
    : child_(std::move(argv), env, errors, ChildProcess::Piped{}) {}

bool LineProgram::send(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    // A pipe may take only part of the text, so each pass continues from the first unsent byte.
    const ssize_t n = write(child_.input_fd(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> LineProgram::next_line() {
  for (;;) {
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      // With "a\nb" buffered, this returns "a" and leaves "b" for later reads to complete.
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    char chunk[65536];
    const ssize_t n = read(child_.output_fd(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> LineProgram::ask(const std::string& line) {
  if (!send(line)) return std::nullopt;
  return next_line();
}

int LineProgram::finish() {
  // Comes before the wait, since a program reading until its input ends would otherwise never
  // exit.
  child_.close_input();
  return child_.wait();
}

std::optional<std::string> cli_request(LineProgram& session, const std::string& line) {
  if (!session.send(line)) return std::nullopt;
  for (;;) {
    auto answer = session.next_line();
    if (!answer || !answer->starts_with("{\"event\":")) return answer;
  }
}

bool is_ok_answer(const std::string& answer) { return answer.starts_with("{\"ok\":"); }

}  // namespace orlix::bench

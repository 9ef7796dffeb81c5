// Dictation paste latency on a private Xvfb and session bus: the time from asking for a paste to the text
// showing in the focused field of a small GTK window (the one the desktop input tests type into). The project
// is `orlix-cli session` answering paste_transcription (the user's clipboard saved, the text put on the
// clipboard, the settle, Control+V through XTest, the restore scheduled); the baseline, bench-minimal-paste,
// takes the clipboard with the same text and sends the same keystrokes with the same waits in plain Xlib.
// Pastes of the two sides take turns; each round gives the median of its pastes.
//   bench-dictation-paste <orlix-cli> <text window> <bench-minimal-paste> <work dir> [rounds]
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_driver.h"
#include "bench_report.h"
#include "child_process.h"
#include "line_program.h"
#include "shell/x_testing/x_test_server.h"

namespace {

using namespace orlix;
using orlix::shell::testing::XTestServer;

constexpr int kPastes = 20;
constexpr double kTimeoutSeconds = 10;

// Asks the window for its text until it ends with `word`; false when it does not within the timeout.
bool wait_for_text(bench::LineProgram& window, const std::string& word) {
  const double start = bench::now_seconds();
  while (bench::now_seconds() - start < kTimeoutSeconds) {
    const auto text = window.ask("text");
    if (!text) return false;
    if (text->ends_with(word)) return true;
  }
  std::fprintf(stderr, "bench-dictation-paste: \"%s\" never showed in the window\n", word.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments<3>(argc, argv, "<orlix-cli> <text window> <bench-minimal-paste>");
  if (!args) return 2;
  const auto& [cli, helper, paster] = args->leading;
  const auto dir = bench::fresh_folder(args->work_dir, "dictation-paste");
  XTestServer x(1280, 800);
  if (!x.ok()) return std::fprintf(stderr, "bench-dictation-paste: Xvfb or the session bus did not start\n"), 1;
  auto env = bench::private_home_environment(dir / "home");
  env["DISPLAY"] = x.display();
  env["DBUS_SESSION_BUS_ADDRESS"] = x.bus_address();
  env["GDK_BACKEND"] = "x11";

  bench::LineProgram window({std::filesystem::absolute(helper).string(), "", "0"}, env, dir / "window.err");
  const auto focused = window.next_line();
  if (!focused || *focused != "focused") {
    return std::fprintf(stderr, "bench-dictation-paste: the text window did not take the focus; see %s\n",
                        (dir / "window.err").c_str()), 1;
  }
  bench::LineProgram session({std::filesystem::absolute(cli).string(), "session"}, env, dir / "session.err");
  bench::LineProgram baseline({std::filesystem::absolute(paster).string()}, env, dir / "paster.err");
  if (!session.started() || !baseline.started()) return 1;

  int pasted = 0;
  const auto project_paste = [&](int) {
    const std::string word = " orlix" + std::to_string(++pasted);
    const auto answer = bench::cli_request(session, R"({"cmd":"paste_transcription","args":{"text":")" + word + "\"}}");
    if (!answer || !bench::is_ok_answer(*answer)) {
      std::fprintf(stderr, "bench-dictation-paste: paste_transcription: %s\n", answer ? answer->c_str() : "(ended)");
      return false;
    }
    return wait_for_text(window, word);
  };
  const auto baseline_paste = [&](int) {
    const std::string word = " plain" + std::to_string(++pasted);
    const auto answer = baseline.ask(word);
    if (!answer || *answer != "pasted") {
      std::fprintf(stderr, "bench-dictation-paste: the baseline failed; see %s\n", (dir / "paster.err").c_str());
      return false;
    }
    return wait_for_text(window, word);
  };
  // The first paste of each side connects and loads what it needs; only later ones are timed.
  if (!project_paste(0) || !baseline_paste(0)) return 1;
  bench::RoundMedians latency;
  for (int r = 0; r < args->rounds; ++r) {
    if (!bench::take_request_turns(kPastes, r, project_paste, baseline_paste, latency)) return 1;
  }
  bench::print_comparison({.name = "dictation paste latency (Xvfb)", .unit = "ms", .goal = "reported"},
                          latency.project, latency.baseline);
  session.finish();
  baseline.finish();
  window.finish();
  std::filesystem::remove_all(dir);
  return 0;
}

// PATH narrowed to one folder of the test's own for the object's life, holding either nothing or stand-ins for
// the programs a permission question could be tempted to run (`xdpyinfo`, `pactl`): each stand-in records
// that it ran and answers as if all were well (XTEST listed, the sound server reachable), so code that starts
// one is both caught and believed.
//   ProgramTripwires tripwires;   ...   EXPECT_EQ(tripwires.ran(), "");
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "test_support.h"

namespace orlix::testing {

class ProgramTripwires {
 public:
  explicit ProgramTripwires(bool with_stand_ins = true) {
    if (with_stand_ins) {
      for (const char* program : {"xdpyinfo", "pactl"}) {
        const auto script = folder_.path() / program;
        std::ofstream(script) << "#!/bin/sh\necho \"" << program << " $*\" >> '" << record().string()
                              << "'\necho XTEST\nexit 0\n";
        ::chmod(script.c_str(), 0755);
      }
    }
    path_.emplace("PATH", folder_.path().string());
  }

  // One line per stand-in run ("xdpyinfo -queryExtensions"); empty when none ran.
  std::string ran() const {
    std::ifstream in(record());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path record() const { return folder_.path() / "ran.log"; }

  TempDir folder_;
  std::optional<ScopedEnv> path_;
};

}  // namespace orlix::testing

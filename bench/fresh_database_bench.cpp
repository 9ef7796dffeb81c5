// Fresh database: the window-less start-up of `orlix-cli` on an empty home (storage layout, folders, the
// database created and every migration applied, then one get_settings call), against the sqlite3 shell
// reading the final schema (dumped once from a database the application migrated) into an empty file.
// Each figure is the wall time of the whole process; runs take turns.
//   bench-fresh-database <orlix-cli> <sqlite3> <work dir> [rounds]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_report.h"
#include "child_process.h"

namespace {

using namespace orlix;

std::map<std::string, std::string> environment(const std::filesystem::path& home) {
  return {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"XDG_RUNTIME_DIR", home.string()},
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
  };
}

std::filesystem::path database_of(const std::filesystem::path& home) {
  return home / "data" / "com.orlix.desktop" / "orlix.db";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench-fresh-database <orlix-cli> <sqlite3> <work dir> [rounds]\n");
    return 2;
  }
  const std::string cli = argv[1];
  const std::string sqlite = argv[2];
  const std::filesystem::path dir = std::filesystem::absolute(argv[3]) / "fresh-database";
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  // The final schema, as the application leaves it.
  const auto model_home = dir / "model";
  std::filesystem::create_directories(model_home);
  if (bench::run_to_end({cli, "invoke", "get_settings"}, environment(model_home), dir / "model.out") != 0) {
    return std::fprintf(stderr, "bench-fresh-database: orlix-cli failed; see %s\n", (dir / "model.out").c_str()), 1;
  }
  const auto schema = dir / "schema.sql";
  if (bench::run_to_end({sqlite, database_of(model_home).string(), ".dump"}, environment(model_home), schema) != 0) {
    return std::fprintf(stderr, "bench-fresh-database: sqlite3 .dump failed\n"), 1;
  }

  std::vector<double> project, baseline;
  for (int r = 0; r < rounds; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool project_turn = (turn == 0) == (r % 2 == 0);
      const auto home = dir / ((project_turn ? "cli-" : "sqlite-") + std::to_string(r));
      std::filesystem::create_directories(home);
      const double start = bench::now_seconds();
      const int status =
          project_turn ? bench::run_to_end({cli, "invoke", "get_settings"}, environment(home), home / "out")
                       : bench::run_to_end({sqlite, (home / "empty.db").string(), ".read " + schema.string()},
                                           environment(home), home / "out");
      const double elapsed = bench::now_seconds() - start;
      if (status != 0) {
        return std::fprintf(stderr, "bench-fresh-database: %s failed; see %s\n", project_turn ? "orlix-cli" : "sqlite3",
                            (home / "out").c_str()), 1;
      }
      (project_turn ? project : baseline).push_back(elapsed * 1000);
      std::filesystem::remove_all(home);
    }
  }
  bench::print_comparison({.name = "fresh database (empty home)", .unit = "ms", .goal = "<= 3x"}, project,
                          baseline);
  std::filesystem::remove_all(dir);
  return 0;
}

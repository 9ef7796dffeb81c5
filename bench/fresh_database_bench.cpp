// Fresh database: the window-less start-up of `orlix-cli` on an empty home (storage layout, folders, the
// database created and every migration applied, then one get_settings call), against the sqlite3 shell
// reading the final schema (dumped once from a database the application migrated) into an empty file.
// Each figure is the wall time of the whole process; runs take turns.
//   bench-fresh-database <orlix-cli> <sqlite3> <work dir> [rounds]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "child_process.h"

namespace {

using namespace orlix;

std::filesystem::path database_of(const std::filesystem::path& home) {
  return home / "data" / "com.orlix.desktop" / "orlix.db";
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments<2>(argc, argv, "<orlix-cli> <sqlite3>");
  if (!args) return 2;
  const auto& [cli, sqlite] = args->leading;
  const std::filesystem::path dir = bench::fresh_folder(args->work_dir, "fresh-database");

  // The final schema, as the application leaves it.
  const auto model_home = dir / "model";
  std::filesystem::create_directories(model_home);
  const auto model_env = bench::private_home_environment(model_home);
  if (bench::run_to_end({cli, "invoke", "get_settings"}, model_env, dir / "model.out") != 0) {
    return std::fprintf(stderr, "bench-fresh-database: orlix-cli failed; see %s\n", (dir / "model.out").c_str()), 1;
  }
  const auto schema = dir / "schema.sql";
  if (bench::run_to_end({sqlite, database_of(model_home).string(), ".dump"}, model_env, schema) != 0) {
    return std::fprintf(stderr, "bench-fresh-database: sqlite3 .dump failed\n"), 1;
  }

  std::vector<double> project, baseline;
  const bool completed = bench::take_turns(args->rounds, [&](bool project_turn, int round) {
    const auto home = dir / ((project_turn ? "cli-" : "sqlite-") + std::to_string(round));
    std::filesystem::create_directories(home);
    const double start = bench::now_seconds();
    const int status =
        project_turn ? bench::run_to_end({cli, "invoke", "get_settings"}, bench::private_home_environment(home),
                                         home / "out")
                     : bench::run_to_end({sqlite, (home / "empty.db").string(), ".read " + schema.string()},
                                         bench::private_home_environment(home), home / "out");
    const double elapsed = bench::now_seconds() - start;
    if (status != 0) {
      std::fprintf(stderr, "bench-fresh-database: %s failed; see %s\n", project_turn ? "orlix-cli" : "sqlite3",
                   (home / "out").c_str());
      return false;
    }
    (project_turn ? project : baseline).push_back(elapsed * 1000);
    std::filesystem::remove_all(home);
    return true;
  });
  if (!completed) return 1;
  bench::print_comparison({.name = "fresh database (empty home)", .unit = "ms", .goal = "<= 2x"}, project,
                          baseline);
  std::filesystem::remove_all(dir);
  return 0;
}

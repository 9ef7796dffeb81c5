// The sync run between two devices of one account on the fake sync service: device A makes small notes (through
// the notes table's triggers) and pushes them with sync_now until its outbox is empty; device B, fresh,
// bootstraps them with sync_now until it holds every note. Each device is a whole application core, each run a
// child process of its own, so that the peak resident memory it reports is that device's alone (the fake, which
// keeps every change and request, lives in this parent). The baseline is a plain loop in a child of its own
// sealing and opening the same note plaintexts through the root key: the cryptographic floor of both sides.
// With 2,000 notes the push and the bootstrap are timed per object beside the loop; with 10,000 the whole
// sync_now from A to B, per object and, as a first sync from one device to the other, in seconds; and each
// device's peak memory at 10,000 beside its peak at 2,000 shows whether it is flat in the count. B's bootstrap
// is also set beside a plain loop writing the rows it writes (received_rows_loop.h): what the receiving side's
// writes cost with the schema as it is; and, at 10,000, a second receiving device bootstraps the same notes
// with the triggers that write the notes' search index dropped, its row named as B's without the index (an
// experiment of the bench only: such a device finds nothing by search). The devices'
// homes lie once in a memory file system and once on the disk of the work dir, so that the disk's own cost shows
// as the ratio of the two; a row names the file system its homes were on.
//   bench-sync-run <memory dir> <work dir> [rounds [rounds of 10,000 notes]]
//   bench-sync-run --device seed|push|bootstrap|bootstrap-unindexed <notes>
//                                                    one device run in a prepared HOME; prints "figures <s> <MiB>"
//   bench-sync-run --baseline <notes>                one loop; prints "figures <s> <MiB>"
//   bench-sync-run --rows <notes> <database>          the rows loop into a new database; prints the same
#include <sys/vfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "child_process.h"
#include "orlix/core/clock.h"
#include "orlix/core/uuid.h"
#include "orlix/json/convert.h"
#include "orlix/sync/note_document.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/root_key.h"
#include "received_rows_loop.h"
#include "support/fake_sync_service.h"
#include "support/sync_device_setup.h"
#include "sync_bench_device.h"

namespace {

using namespace orlix;

constexpr int kSmallCount = 2'000;
constexpr int kLargeCount = 10'000;

int print_figures(double seconds) {
  std::printf("figures %.6f %.1f\n", seconds, bench::own_peak_resident_mib());
  return 0;
}

// One device's part: A's notes written, A's push or B's bootstrap, timed from the first sync_now to the reply
// that finishes it. A pushes 500 outbox rows a
// call and B applies 1,000 changes a call, so the bounds leave room for twice the calls needed.
int run_device(const std::string& role, int count) {
  auto device = bench::SyncBenchDevice::open();
  if (!device) return 1;
  const int max_calls = 2 * (count / 500 + 2);
  if (role == "seed") return device->seed_notes(count) ? print_figures(0) : 1;
  if (role == "bootstrap-unindexed" && !device->drop_search_index_writes()) return 1;
  if (role == "push") {
    const double start = bench::now_seconds();
    if (!device->sync_now_until([](const sync::SyncSummary& s) { return s.pending == 0; }, max_calls)) return 1;
    return print_figures(bench::now_seconds() - start);
  }
  const double start = bench::now_seconds();
  if (!device->sync_now_until([&](const sync::SyncSummary&) { return device->note_count() >= count; }, max_calls)) {
    return 1;
  }
  const double seconds = bench::now_seconds() - start;
  if (device->note_count() != count) {
    return std::fprintf(stderr, "bootstrap holds %lld notes, not %d\n",
                        static_cast<long long>(device->note_count()), count), 1;
  }
  return print_figures(seconds);
}

// The same notes as the devices' documents (with their transcription and recording), made one at a time so that
// the loop holds one document as the devices do, each sealed under its own header and opened again; only the
// sealing and opening are timed.
int run_baseline(int count) {
  const sync::RootKey root = sync::RootKey::generate();
  const std::string device_id = uuid::new_v7();
  const auto at = time::system_clock().now();
  double seconds = 0;
  for (int i = 0; i < count; ++i) {
    sync::NoteDocument note{.sync_id = uuid::new_v7(),
                            .title = bench::bench_note_title(i),
                            .summary = bench::bench_note_summary(i),
                            .note_type = "meeting",
                            .content_revision = 1,
                            .created_at = at,
                            .updated_at = at};
    note.primary_transcription_sync_id = uuid::new_v7();
    note.transcriptions.push_back({.sync_id = *note.primary_transcription_sync_id,
                                   .text = bench::bench_note_transcript(i),
                                   .language = "en",
                                   .provider = "whisper",
                                   .confidence = 0.9F,
                                   .created_at = at});
    note.recordings.push_back({.sync_id = uuid::new_v7(),
                               .transcription_sync_id = *note.primary_transcription_sync_id,
                               .duration_ms = 1'800'000,
                               .sample_rate = 16000,
                               .channels = 1,
                               .file_size_bytes = 57'600'044,
                               .created_at = at,
                               .updated_at = at});
    const sync::SyncHeader header{.protocol_version = 1, .object_id = note.sync_id,
                                  .kind = sync::SyncObjectKind::Note, .schema_version = 1, .base_revision = 0,
                                  .revision = 1, .key_epoch = 1, .device_id = device_id, .modified_at = at,
                                  .deleted = false};
    const std::string text = json::to_text(note);
    const std::vector<std::uint8_t> plaintext(text.begin(), text.end());
    const double start = bench::now_seconds();
    auto sealed = root.encrypt(header, plaintext);
    if (!sealed) return std::fprintf(stderr, "sealing failed\n"), 1;
    auto opened = root.decrypt(header, *sealed);
    seconds += bench::now_seconds() - start;
    if (!opened || *opened != plaintext) return std::fprintf(stderr, "opening failed\n"), 1;
  }
  return print_figures(seconds);
}

int run_rows(int count, const std::filesystem::path& file) {
  const auto seconds = bench::write_received_rows(file, count);
  return seconds ? print_figures(*seconds) : 1;
}

struct Figures {
  double seconds = 0;
  double mib = 0;
};

// Runs this program with `arguments` and `env`; its figures, or nothing after a message.
std::optional<Figures> run_child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env,
                                 const std::filesystem::path& out) {
  std::vector<std::string> argv = {std::filesystem::read_symlink("/proc/self/exe").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::filesystem::remove(out);
  const int status = bench::run_to_end(argv, env, out);
  const std::string text = bench::read_from(out);
  const auto line = text.rfind("figures ");
  Figures f;
  if (status != 0 || line == std::string::npos || std::sscanf(text.c_str() + line, "figures %lf %lf", &f.seconds, &f.mib) != 2) {
    std::fprintf(stderr, "bench-sync-run: the run %s failed; see %s\n", arguments.front().c_str(), out.c_str());
    return std::nullopt;
  }
  return f;
}

// Per count: one value per round of each side.
struct Series {
  std::vector<double> push_us, bootstrap_us, both_us, loop_us, rows_us;  // per object
  std::vector<double> unindexed_both_us;  // A's push and the unindexed receiver's bootstrap, per object
  std::vector<double> push_mib, bootstrap_mib, device_mib, loop_mib;  // device_mib: the larger of A's and B's
};

// The kind of file system `dir` lies on, as a row names it.
std::string file_system_of(const std::filesystem::path& dir) {
  struct statfs info {};
  if (statfs(dir.c_str(), &info) != 0) return "unknown fs";
  switch (info.f_type) {
    case 0x01021994: return "tmpfs";
    case 0xEF53: return "ext4";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    case 0x794C7630: return "overlayfs";
  }
  char kind[32];
  std::snprintf(kind, sizeof kind, "fs 0x%lx", static_cast<unsigned long>(info.f_type));
  return kind;
}

bool measure(const std::filesystem::path& work_dir, int count, int rounds, Series& series) {
  const std::string name = "sync-run/" + std::to_string(count);
  return bench::take_turns(rounds, [&](bool project_turn, int round) {
    const auto dir = bench::fresh_folder(work_dir, name);
    const auto per_object_us = [count](double seconds) { return seconds * 1e6 / count; };
    if (!project_turn) {
      auto loop = run_child({"--baseline", std::to_string(count)}, {{"PATH", "/usr/bin:/bin"}}, dir / "baseline.out");
      if (!loop) return false;
      series.loop_us.push_back(per_object_us(loop->seconds));
      series.loop_mib.push_back(loop->mib);
      auto rows = run_child({"--rows", std::to_string(count), (dir / "rows.db").string()}, {{"PATH", "/usr/bin:/bin"}},
                            dir / "rows.out");
      if (!rows) return false;
      series.rows_us.push_back(per_object_us(rows->seconds));
      return true;
    }
    // A fresh account on a fresh service each round.
    testing::FakeSyncService service(time::system_clock());
    auto device_env = [&](const std::string& device) {
      std::filesystem::create_directories(dir / device);
      auto env = bench::private_home_environment(dir / device);
      env["ORLIX_BACKEND_URL"] = service.base_url();
      return env;
    };
    // A's notes are written by a start of their own, so that A's peak is that of its sync alone.
    if (!run_child({"--device", "seed", std::to_string(count)}, device_env("a"), dir / "a-seed.out")) return false;
    auto push = run_child({"--device", "push", std::to_string(count)}, device_env("a"), dir / "a.out");
    if (!push) return false;
    auto bootstrap = run_child({"--device", "bootstrap", std::to_string(count)}, device_env("b"), dir / "b.out");
    if (!bootstrap) return false;
    if (count == kLargeCount) {
      auto unindexed = run_child({"--device", "bootstrap-unindexed", std::to_string(count)}, device_env("c"),
                                 dir / "c.out");
      if (!unindexed) return false;
      series.unindexed_both_us.push_back(per_object_us(push->seconds + unindexed->seconds));
    }
    if (round == 0 && service.feed(sync::testing::kServiceAccount).size() != static_cast<std::size_t>(count)) {
      return std::fprintf(stderr, "bench-sync-run: the service holds %zu changes, not %d\n",
                          service.feed(sync::testing::kServiceAccount).size(), count), false;
    }
    series.push_us.push_back(per_object_us(push->seconds));
    series.bootstrap_us.push_back(per_object_us(bootstrap->seconds));
    series.both_us.push_back(per_object_us(push->seconds + bootstrap->seconds));
    series.push_mib.push_back(push->mib);
    series.bootstrap_mib.push_back(bootstrap->mib);
    series.device_mib.push_back(std::max(push->mib, bootstrap->mib));
    return true;
  });
}

// Both counts with the homes in `dir`.
struct Place {
  std::string fs;
  Series small, large;
};

bool measure_place(const std::filesystem::path& dir, int rounds, int large_rounds, Place& place) {
  std::filesystem::create_directories(dir);
  place.fs = file_system_of(dir);
  return measure(dir, kSmallCount, rounds, place.small) && measure(dir, kLargeCount, large_rounds, place.large);
}

void print_place(const Place& p) {
  const auto name = [&p](const std::string& what) { return what + " (" + p.fs + ")"; };
  bench::print_comparison({.name = name("sync push 2,000 notes per object"), .unit = "us", .goal = "<= 10x"},
                          p.small.push_us, p.small.loop_us);
  bench::print_comparison({.name = name("sync bootstrap 2,000 notes per object"), .unit = "us", .goal = "reported"},
                          p.small.bootstrap_us, p.small.loop_us);
  bench::print_comparison({.name = name("sync_now 10,000 notes A to B per object"), .unit = "us", .goal = "<= 10x"},
                          p.large.both_us, p.large.loop_us);
  bench::print_comparison(
      {.name = name("sync bootstrap 10,000 per object against its rows in a plain loop"), .unit = "us",
       .goal = "reported"},
      p.large.bootstrap_us, p.large.rows_us);
  bench::print_comparison(
      {.name = name("sync_now 10,000 notes A to B per object, B without the search index"), .unit = "us",
       .goal = "reported"},
      p.large.unindexed_both_us, p.large.loop_us);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--device") return run_device(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::string(argv[1]) == "--baseline") return run_baseline(std::atoi(argv[2]));
  if (argc == 4 && std::string(argv[1]) == "--rows") return run_rows(std::atoi(argv[2]), argv[3]);
  const auto args = bench::parse_arguments<1>(argc, argv, "<memory dir>");
  if (!args) return 2;
  const auto& [memory_dir] = args->leading;
  // A run of 10,000 notes takes minutes on a disk; fewer rounds of it may be asked for.
  const int large_rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : args->rounds;
  Place memory, disk;
  if (!measure_place(memory_dir, args->rounds, large_rounds, memory)) return 1;
  if (!measure_place(args->work_dir, args->rounds, large_rounds, disk)) return 1;
  if (memory.fs == disk.fs) std::fprintf(stderr, "bench-sync-run: both places are on %s\n", disk.fs.c_str());
  print_place(memory);
  print_place(disk);
  const std::string on_disk = disk.fs + " / " + memory.fs;
  bench::print_comparison({.name = "sync push 2,000 per object, " + on_disk, .unit = "us", .goal = "<= 1.5x"},
                          disk.small.push_us, memory.small.push_us);
  bench::print_comparison({.name = "sync_now 10,000 A to B per object, " + on_disk, .unit = "us", .goal = "<= 1.5x"},
                          disk.large.both_us, memory.large.both_us);
  std::vector<double> first_sync_s, loop_s;
  for (double us : disk.large.both_us) first_sync_s.push_back(us * kLargeCount / 1e6);
  for (double us : disk.large.loop_us) loop_s.push_back(us * kLargeCount / 1e6);
  bench::print_comparison({.name = "first sync of 10,000 notes, seconds (" + disk.fs + ")", .unit = "s", .goal = "reported"},
                          first_sync_s, loop_s);
  const std::string goal = "reported";
  const Series& small = disk.small;
  const Series& large = disk.large;
  bench::print_comparison({.name = "sync push 2,000 notes peak memory", .unit = "MiB", .goal = goal}, small.push_mib,
                          small.loop_mib);
  bench::print_comparison({.name = "sync bootstrap 2,000 notes peak memory", .unit = "MiB", .goal = goal},
                          small.bootstrap_mib, small.loop_mib);
  bench::print_comparison({.name = "sync_now 10,000 notes peak memory", .unit = "MiB", .goal = goal},
                          large.device_mib, large.loop_mib);
  // Flat in the count: each device's peak at 10,000 notes beside its peak at 2,000.
  bench::print_comparison({.name = "sync push peak 10,000 / 2,000 notes", .unit = "MiB", .goal = "<= 1.2x (flat)"},
                          large.push_mib, small.push_mib);
  bench::print_comparison({.name = "sync bootstrap peak 10,000 / 2,000", .unit = "MiB", .goal = "<= 1.2x (flat)"},
                          large.bootstrap_mib, small.bootstrap_mib);
  std::filesystem::remove_all(std::filesystem::path(memory_dir) / "sync-run");
  return 0;
}

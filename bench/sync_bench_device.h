// One device of the sync account for the sync benchmarks: the application core's real window-less start-up
// under the process's HOME and XDG folders, the in-memory platform fakes (a keyring of its own), signed in and
// with sync switched on through the engine's own steps against the backend of ORLIX_BACKEND_URL.
//   auto device = bench::SyncBenchDevice::open();        // after a message on stderr, null when a step failed
//   device->seed_notes(2'000);  device->sync_now_until([&](const sync::SyncSummary& s) { return s.pending == 0; });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/registry.h"
#include "orlix/sync/sync_status_records.h"
#include "platform/testing/fake_services.h"
#include "root/core.h"

namespace orlix::bench {

// The small meeting notes the sync benchmarks make: the same texts for the same index.
std::string bench_note_title(int index);
std::string bench_note_summary(int index);
std::string bench_note_transcript(int index);

class SyncBenchDevice {
 public:
  static std::unique_ptr<SyncBenchDevice> open();
  ~SyncBenchDevice() { core_.shutdown(); }

  // `count` notes of the account, each with its recording and transcription, in one transaction through the
  // tables' triggers.
  bool seed_notes(int count);
  // Drops the triggers that write the notes' search index on an insert or update, so that a run shows what the
  // rest costs without it; the device's database is a bench's own and is thrown away after the run.
  bool drop_search_index_writes();
  // The account's notes that are not deleted.
  std::int64_t note_count();
  // sync_now until `done` holds for a reply; false, after a message, when a call fails or `max_calls` pass.
  bool sync_now_until(const std::function<bool(const sync::SyncSummary&)>& done, int max_calls);

 private:
  SyncBenchDevice() = default;
  commands::Response call(std::string_view command, std::string_view args_json);
  const app::AppState& state() { return *core_.app()->state; }

  platform::testing::FakeServices fakes_;
  app::Core core_;
};

}  // namespace orlix::bench

// A separate process for the crash tests of the recording files.
//   orlix-wav-crash-probe record <recordings-dir> <owner-key>
//     Starts a capture the way the audio thread does (reservation, recovery lease, durable writer at 16 kHz
//     mono) and feeds it 100 ms blocks of the test signal. Once the header on disk covers two seconds it prints
//     "checkpoint <samples>" and keeps feeding blocks until it is killed.
//   orlix-wav-crash-probe recover <recordings-dir> <database-file>
//     Waits for a line on standard input (so two probes can be started together), runs the start-up recovery
//     against the already migrated database and prints "recovered <count>".
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/engine/durable_writer_slot.h"
#include "orlix/audio/engine/wav_header.h"
#include "orlix/audio/recovery/capture_recovery_lease.h"
#include "orlix/audio/recovery/shutdown_recovery.h"
#include "orlix/audio/unique_fd.h"
#include "orlix/core/clock.h"
#include "orlix/db/database.h"

namespace {

using namespace orlix;

constexpr std::uint32_t kRateHz = 16000;
constexpr std::size_t kBlockSamples = 1600;
constexpr std::uint32_t kReportAfterBytes = 2 * kRateHz * 2;

std::int16_t signal_sample(std::uint64_t i) {
  return static_cast<std::int16_t>(static_cast<std::int64_t>(i * 37 % 20011) - 10005);
}

int fail(const std::string& what) {
  std::cerr << what << "\n";
  return 2;
}

std::uint32_t declared_data_bytes(const std::filesystem::path& wav) {
  audio::UniqueFd fd(::open(wav.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<std::uint8_t, 4> field{};
  if (!fd || audio::read_exact_at(fd.get(), field, 40)) return 0;
  return audio::get_u32_le(field.data());
}

int record(const std::filesystem::path& dir, const std::string& owner) {
  auto prepared = audio::prepare_recording(dir);
  if (!prepared) return fail(prepared.error().to_string());
  const std::filesystem::path wav = prepared->path();
  auto lease = audio::begin_capture_recovery(wav, {owner, "voice-note", time::system_clock().now()});
  if (!lease) return fail(lease.error().to_string());
  audio::DurableWriterSlot slot;
  auto input = slot.begin(std::move(*prepared), {1, kRateHz});
  if (!input) return fail(input.error().to_string());

  std::uint64_t next = 0;
  auto feed = [&] {
    std::vector<std::int16_t> block(kBlockSamples);
    for (auto& s : block) s = signal_sample(next++);
    input->enqueue(std::move(block));
  };
  bool reported = false;
  for (;;) {
    feed();
    if (!reported) {
      const std::uint32_t covered = declared_data_bytes(wav);
      if (covered >= kReportAfterBytes) {
        std::printf("checkpoint %u\n", covered / 2);
        std::fflush(stdout);
        reported = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(reported ? 20 : 5));
  }
}

int recover(const std::filesystem::path& dir, const std::string& database) {
  std::string go;
  std::getline(std::cin, go);
  auto pool = db::connect(database);
  if (!pool) return fail(pool.error().to_string());
  auto conn = (*pool)->acquire();
  if (!conn) return fail(conn.error().to_string());
  auto recovered = audio::recover_shutdown_captures(dir, **conn);
  if (!recovered) return fail(recovered.error().to_string());
  std::printf("recovered %llu\n", static_cast<unsigned long long>(*recovered));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "record") == 0) return record(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "recover") == 0) return recover(argv[2], argv[3]);
  std::cerr << "usage: orlix-wav-crash-probe record <dir> <owner> | recover <dir> <database>\n";
  return 64;
}

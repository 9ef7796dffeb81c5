// Devices of one account that sync recordings' audio, for the sync session tests: `orlix-cli session` devices
// (sync_cli_devices.h) against the fake sync service and the fake object store (real TLS on port 443 of a
// loopback address) of the test process, trusted by every device made here. Skipped where the private desktop's
// tools are missing or the store cannot start.
//   class MyAudioSession : public SyncAudioCliDevices {};
//   a_->start(); b_->start();   // A and B are made at set-up, not started
//   a_->make_recorded_note(1, "Dock crane inspection", "...", captured_wav());
//   auto c = new_device("C");
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/json/convert.h"
#include "orlix/net/testing/http_test_server.h"
#include "orlix/sync/asset_host_allow_list.h"
#include "support/fake_object_store.h"
#include "support/fake_sync_service.h"
#include "sync/api/object_storage_http.h"
#include "sync_cli_devices.h"

namespace orlix::testing {

// Three seconds of 16 kHz mono PCM whose samples never repeat a pattern, so that any run of them found at the
// store means plaintext got there; each `seed` gives other samples.
inline std::string captured_wav(std::uint32_t seed = 0x2545F491u) {
  std::vector<std::int16_t> samples(3 * 16000);
  std::uint32_t state = seed;
  for (auto& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(state >> 16);
  }
  const auto bytes = audio::testing::wav_bytes({.channels = 1, .sample_rate_hz = 16000},
                                               audio::testing::pcm16_bytes(samples));
  return std::string(bytes.begin(), bytes.end());
}

class SyncAudioCliDevices : public ::testing::Test {
 protected:
  // Small parts, so that the audio travels in several of them, two at a time.
  static constexpr std::uint64_t kAudioPartBytes = 32 * 1024;

  void SetUp() override {
    if (!private_keyring_tools_installed()) {
      GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or gdbus is not installed";
    }
    std::string why;
    store_ = FakeObjectStore::start(&why);
    if (!store_) GTEST_SKIP() << why;
    sync_.use_object_store(store_.get());
    sync_.set_asset_part_size(kAudioPartBytes);
    a_ = new_device("A");
    b_ = new_device("B");
  }

  // A device of the account that may send presigned requests to the store, whose certificate the test
  // authority signed. Not started yet.
  std::unique_ptr<SyncCliDevice> new_device(std::string name) const {
    const std::map<std::string, std::optional<std::string>> trust_the_store = {
        {sync::kAllowedAssetHostsVariable, store_->host()},
        {sync::api::kAssetCaFileVariable, net::testing::test_tls_files().ca_file}};
    return std::make_unique<SyncCliDevice>(std::move(name), sync_.base_url(), trust_the_store);
  }

  // The recordings of `device`'s note `note_id`, as the note view lists them.
  static json::Value recordings_of(SyncCliDevice& device, std::int64_t note_id) {
    return device.ok("get_note_recordings", R"({"noteId":)" + std::to_string(note_id) + "}");
  }

  // The id `device` gives the note titled `title`.
  static std::int64_t note_titled(SyncCliDevice& device, const std::string& title) {
    for (const auto& note : device.ok("get_notes", "{}")) {
      if (note["title"] == title) return note["id"].get<std::int64_t>();
    }
    ADD_FAILURE() << device.name() << " has no note titled " << title;
    return 0;
  }

  // The arguments of the audio commands on recording `recording_id`.
  static std::string recording_args(std::int64_t recording_id) {
    return R"({"recordingId":)" + std::to_string(recording_id) + R"(,"expectedAuthGeneration":1})";
  }

  std::size_t store_requests_of(std::string_view method) const {
    const auto requests = store_->requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                  [&](const auto& r) { return r.method == method; }));
  }

  // Declared first, so that it goes last: the sync service addresses it until the end.
  std::unique_ptr<FakeObjectStore> store_;
  FakeSyncService sync_{time::system_clock()};
  std::unique_ptr<SyncCliDevice> a_;
  std::unique_ptr<SyncCliDevice> b_;
};

}  // namespace orlix::testing

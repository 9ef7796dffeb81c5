// A recordings folder with its ".recovery" folder, and sidecars written as an earlier run would have left them.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/recovery/recovery_manifest.h"

namespace orlix::audio::testing {

class RecordingsFolder {
 public:
  RecordingsFolder() : recordings_(tmp_ / "audio"), recovery_(recordings_ / ".recovery") {
    fs::create_directories(recovery_);
  }

  const fs::path& recordings() const { return recordings_; }
  const fs::path& recovery() const { return recovery_; }
  const fs::path& root() const { return tmp_.path(); }

  static std::string wav_name(int n) { return fmt::format("recording_20260116_031502_004211_{:016x}.wav", n); }
  static std::string stem(int n) {
    const std::string name = wav_name(n);
    return name.substr(0, name.size() - 4);
  }
  fs::path wav(int n) const { return recordings_ / wav_name(n); }
  fs::path sidecar(int n, std::string_view suffix) const { return recovery_file_path(recovery_, stem(n), suffix); }

  // A manifest for recording `n` as the writer would leave it for a WAV of `duration_ms` at 8 kHz.
  static ShutdownRecoveryManifest manifest(int n, RecoveryManifestState state, std::uint64_t duration_ms = 1000) {
    ShutdownRecoveryManifest m;
    m.state = state;
    m.owner_key = "auth:issuer:subject";
    m.source = "voice-note";
    m.audio_file_name = wav_name(n);
    if (state == RecoveryManifestState::Finalized) {
      m.duration_ms = duration_ms;
      m.file_size_bytes = 44 + 8000 * duration_ms / 1000 * 2;
    }
    m.captured_at = at("2026-01-16T03:15:02.004Z");
    return m;
  }

  void write_manifest(const fs::path& path, const ShutdownRecoveryManifest& m) const {
    write_text(path, json_write_shutdown_recovery_manifest(m));
  }

  // A finished recording `n`: a complete 8 kHz WAV and its finalized sidecar.
  void finished_recording(int n, std::uint64_t duration_ms = 1000) const {
    write_bytes(wav(n), complete_wav(8000, duration_ms));
    write_manifest(sidecar(n, kFinalizedSuffix), manifest(n, RecoveryManifestState::Finalized, duration_ms));
  }

  // The names left in ".recovery", with quarantine UUIDs cut to "<uuid>".
  std::vector<std::string> recovery_names() const {
    std::vector<std::string> out;
    for (std::string name : names_in(recovery_)) {
      const auto marker = name.find(kQuarantineMarker);
      if (marker != std::string::npos) name = name.substr(0, marker + kQuarantineMarker.size()) + "<uuid>";
      out.push_back(std::move(name));
    }
    return out;
  }

 private:
  TempDir tmp_;
  fs::path recordings_;
  fs::path recovery_;
};

}  // namespace orlix::audio::testing

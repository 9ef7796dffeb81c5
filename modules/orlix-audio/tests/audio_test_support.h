// Helpers of the orlix-audio tests: private temporary folders, a clock moved by hand, file bytes, WAV files
// built byte by byte, a migrated database on disk, and waiting for the writer thread to reach a state.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orlix/audio/engine/wav_header.h"
#include "orlix/core/clock.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/database.h"
#include "orlix/db/migrator.h"

namespace orlix::audio::testing {

namespace fs = std::filesystem;

using orlix::testing::TempDir;

using time::testing::ManualClock;

inline time::Timestamp at(std::string_view rfc3339) {
  auto ts = time::parse_rfc3339(rfc3339);
  EXPECT_TRUE(ts.has_value()) << rfc3339;
  return ts ? *ts : time::Timestamp{};
}

inline std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

inline std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return offset + 4 <= bytes.size() ? get_u32_le(bytes.data() + offset) : 0xDEADBEEF;
}

// A test signal that differs from sample to sample and never repeats within a few seconds.
inline std::int16_t pattern_sample(std::uint64_t i) {
  return static_cast<std::int16_t>(static_cast<std::int64_t>(i * 37 % 20011) - 10005);
}

inline std::vector<std::int16_t> pattern_block(std::uint64_t first, std::size_t count) {
  std::vector<std::int16_t> block(count);
  for (std::size_t k = 0; k < count; ++k) block[k] = pattern_sample(first + k);
  return block;
}

// A mono 16-bit PCM WAV as the durable writer lays it out: a 44-byte header declaring `declared_data_bytes`,
// then `payload_bytes` bytes of the test signal.
inline std::vector<std::uint8_t> wav_bytes(std::uint32_t rate_hz, std::uint32_t declared_data_bytes,
                                           std::size_t payload_bytes, std::uint16_t channels = 1) {
  std::vector<std::uint8_t> bytes = encode_wav_header({channels, rate_hz}, declared_data_bytes);
  for (std::size_t i = 0; i < payload_bytes; ++i) {
    const auto s = static_cast<std::uint16_t>(pattern_sample(i / 2));
    bytes.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? s : s >> 8));
  }
  return bytes;
}

// A complete mono WAV of `duration_ms` at `rate_hz`.
inline std::vector<std::uint8_t> complete_wav(std::uint32_t rate_hz, std::uint64_t duration_ms) {
  const auto payload = static_cast<std::uint32_t>(rate_hz * duration_ms / 1000 * 2);
  return wav_bytes(rate_hz, payload, payload);
}

// Waits until `done` holds; fails the test if it never does within a generous bound. Used to observe the
// writer thread's progress, never to measure speed.
inline bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Writes a fully migrated database to `file`. The schema is migrated once per process in memory and copied
// out with VACUUM INTO, which spares each test the sync of every migration's transaction on disk.
inline void write_migrated_database(const fs::path& file) {
  static db::Connection* migrated = [] {
    auto conn = db::Connection::open(":memory:");
    EXPECT_TRUE(conn.has_value());
    auto* kept = new db::Connection(std::move(*conn));
    auto applied = db::Migrator::up(*kept);
    EXPECT_TRUE(applied.has_value()) << (applied ? "" : applied.error().to_string());
    return kept;
  }();
  ASSERT_EQ(file.string().find('\''), std::string::npos);
  auto copied = migrated->execute_script("VACUUM INTO '" + file.string() + "'");
  ASSERT_TRUE(copied.has_value()) << copied.error().to_string();
}

// A migrated database file in `dir`, with one connection held for the test.
class TestDatabase {
 public:
  explicit TestDatabase(const fs::path& dir) : path_(dir / "orlix.db") {
    write_migrated_database(path_);
    auto pool = db::connect(path_.string());
    EXPECT_TRUE(pool.has_value()) << (pool ? "" : pool.error().to_string());
    pool_ = std::move(*pool);
    auto lease = pool_->acquire();
    EXPECT_TRUE(lease.has_value());
    lease_.emplace(std::move(*lease));
  }

  db::Connection& conn() { return **lease_; }
  const fs::path& path() const { return path_; }

  // Every row of `sql`, each as its values joined by "|" (NULL as "NULL").
  std::vector<std::string> rows(std::string_view sql) {
    std::vector<std::string> out;
    auto st = conn().prepare(sql);
    EXPECT_TRUE(st.has_value()) << sql;
    if (!st) return out;
    for (;;) {
      auto row = st->step();
      EXPECT_TRUE(row.has_value()) << sql;
      if (!row || !*row) break;
      std::string line;
      for (std::size_t i = 0; i < (*row)->values().size(); ++i) {
        if (i > 0) line += "|";
        const db::SqlValue& v = (*row)->values()[i];
        switch (v.storage_class()) {
          case db::StorageClass::Null: line += "NULL"; break;
          case db::StorageClass::Integer: line += std::to_string(v.as_integer()); break;
          case db::StorageClass::Text: line += v.as_text(); break;
          default: line += "?"; break;
        }
      }
      out.push_back(std::move(line));
    }
    return out;
  }

 private:
  fs::path path_;
  std::shared_ptr<db::ConnectionPool> pool_;
  std::optional<db::ConnectionPool::Lease> lease_;
};

// The names in `dir`, sorted.
inline std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orlix::audio::testing

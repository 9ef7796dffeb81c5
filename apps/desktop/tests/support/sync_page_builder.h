// Sealed sync envelopes for tests: documents (or any plaintext) encrypted under a fixed test root key with the
// real object cipher, gathered into a pulled page in the order added, or handed to FakeSyncService::
// append_change one by one.
//   SyncPageBuilder page;
//   page.add(header_for(SyncObjectKind::Task, id), json::to_text(task), /*cursor=*/3);
//   auto outcome = domain::apply_remote_envelope(conn, scope, user, page.changes(), page.root_key(), 1, false);
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "orlix/sync/protocol.h"
#include "orlix/sync/pull_response.h"
#include "orlix/sync/root_key.h"

namespace orlix::testing {

class SyncPageBuilder {
 public:
  // The key every builder seals under: 32 bytes of 0x5A.
  static sync::RootKey test_root_key() {
    std::array<std::uint8_t, sync::RootKey::kSize> bytes{};
    bytes.fill(0x5A);
    return sync::RootKey(bytes);
  }

  // The envelope of `plaintext` under `header`, sealed as a sending device seals it.
  sync::SyncEnvelope seal(const sync::SyncHeader& header, std::string_view plaintext) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(plaintext.data());
    auto sealed = key_.encrypt(header, std::span(bytes, plaintext.size()));
    EXPECT_TRUE(sealed) << "the test header must pass its checks";
    return sync::SyncEnvelope{header, sealed ? std::move(*sealed) : sync::EncryptedPayload{}};
  }

  // Appends the sealed envelope at `cursor`; returns it so a test can spoil it afterwards.
  sync::CursorEnvelope& add(const sync::SyncHeader& header, std::string_view plaintext, std::int64_t cursor) {
    changes_.push_back(sync::CursorEnvelope{cursor, seal(header, plaintext)});
    return changes_.back();
  }

  const std::vector<sync::CursorEnvelope>& changes() const { return changes_; }
  std::vector<sync::CursorEnvelope>& changes() { return changes_; }
  const sync::RootKey& root_key() const { return key_; }

 private:
  sync::RootKey key_ = test_root_key();
  std::vector<sync::CursorEnvelope> changes_;
};

}  // namespace orlix::testing

// The key and standing commands through the dispatcher, over the fake sync service: the frame each applies
// (main window, session generation, the account's lock), the reveal dialog before any of it, the replies as
// the front end reads them, and recovery codes kept out of logs and events.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "auth_store/auth_store.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/json/convert.h"
#include "orlix/sync/recovery_code.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using platform::DialogAnswer;

class SyncEncryptionCommandsTest : public SyncEngineTest {
 protected:
  std::string call(std::string_view command, std::string_view args, std::string_view window = "main") {
    return orlix::testing::describe(app_->respond(command, args, window));
  }
  // The call once the activation sync that an enable or import starts in the background has let go of the
  // account's lock, as the front end retries a "sync_busy".
  std::string call_when_free(std::string_view command, std::string_view args) {
    std::string reply = call(command, args);
    for (int tries = 0; reply == "err:sync_busy" && tries < 500; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      reply = call(command, args);
    }
    return reply;
  }
  platform::testing::FakeMessageDialogs& dialogs() { return app_->fakes.message_dialogs; }
  // The code of an enable reply, or the whole reply when it holds none.
  std::string enabled_code() {
    const std::string reply = call_when_free("enable_encrypted_sync", R"({"expectedAuthGeneration":1})");
    auto parsed = json::from_text<SyncRecoveryReply>(reply.substr(3));
    if (!reply.starts_with("ok:") || !parsed || !parsed->recovery_code) return reply;
    return *parsed->recovery_code;
  }
  engine::AccountSyncLock hold_lock() {
    auto lock = engine::acquire_account_sync_lock(state(), kOwner);
    EXPECT_TRUE(lock);
    return std::move(*lock);
  }
};

TEST_F(SyncEncryptionCommandsTest, EnableRepliesWithTheCodeAndEveryFieldOfTheRecord) {
  log::testing::LogCapture logs;
  const std::string reply = call("enable_encrypted_sync", R"({"expectedAuthGeneration":1})");
  ASSERT_TRUE(reply.starts_with(R"(ok:{"recoveryCode":"OXS1-)")) << reply;
  EXPECT_TRUE(reply.ends_with(R"(","sync":null,"syncErrorCode":null})")) << reply;
  const std::string code = reply.substr(20, 88);
  ASSERT_TRUE(RecoveryCode::parse(code));
  EXPECT_EQ(state_of("enabled"), "true");

  for (const auto& line : logs.messages()) EXPECT_EQ(line.find(code.substr(5, 20)), std::string::npos) << line;
  for (const auto& event : app_->events.events()) EXPECT_EQ(event.payload_json.find(code.substr(5, 20)), std::string::npos);
}

TEST_F(SyncEncryptionCommandsTest, RevealAsksFirstAndLeavesTheAcknowledgementAsItWas) {
  const std::string code = enabled_code();
  dialogs().set_default_answer(DialogAnswer::Confirmed);
  EXPECT_EQ(call_when_free("export_sync_recovery_code", R"({"expectedAuthGeneration":1})"), "ok:\"" + code + "\"");
  const auto shown = dialogs().shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), (platform::MessageDialogRequest{
                          "Reveal recovery code?",
                          "Anyone with this recovery code can read your synchronized history. Reveal it only in a "
                          "private place.",
                          "Reveal", "Cancel"}));
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "true");
  EXPECT_EQ(enabled_code(), code) << "enable still shows the unsaved code";

  EXPECT_EQ(call_when_free("acknowledge_sync_recovery_code_saved", R"({"expectedAuthGeneration":1})"), "ok:null");
  EXPECT_EQ(state_of("recovery_code_ack_pending"), "false");
  EXPECT_EQ(enabled_code(), R"(ok:{"recoveryCode":null,"sync":null,"syncErrorCode":null})");
  EXPECT_EQ(call_when_free("acknowledge_sync_recovery_code_saved", R"({"expectedAuthGeneration":1})"),
            "err:rotation_not_ready");
}

TEST_F(SyncEncryptionCommandsTest, ADeclinedOrImpossibleRevealEndsBeforeAnyLock) {
  put_key(key_store::kRootKeyService, key_filled(1));
  auto lock = hold_lock();  // another holder: a reveal that got past the dialog would answer sync_busy
  for (DialogAnswer answer : {DialogAnswer::Cancelled, DialogAnswer::Unavailable}) {
    dialogs().script({answer});
    EXPECT_EQ(call("export_sync_recovery_code", R"({"expectedAuthGeneration":1})"), "err:recovery_reveal_cancelled");
  }
  dialogs().script({DialogAnswer::Confirmed});
  EXPECT_EQ(call("export_sync_recovery_code", R"({"expectedAuthGeneration":1})"), "err:sync_busy");
  dialogs().script({DialogAnswer::Confirmed});
  EXPECT_EQ(call("export_sync_recovery_code", R"({"expectedAuthGeneration":2})"), "err:account_changed");
}

struct GuardCase {
  const char* command;
  const char* args;
  const char* signed_out_reply;  // at the generation after a sign-out
};

const GuardCase kCommands[] = {
    {"enable_encrypted_sync", R"({"expectedAuthGeneration":1})", "err:not_authenticated"},
    {"disable_encrypted_sync", R"({"removeKeyFromDevice":true,"expectedAuthGeneration":1})", "err:not_authenticated"},
    {"export_sync_recovery_code", R"({"expectedAuthGeneration":1})", "err:not_authenticated"},
    {"acknowledge_sync_recovery_code_saved", R"({"expectedAuthGeneration":1})", "err:not_authenticated"},
    {"import_sync_recovery_code", R"({"recoveryCode":"x","expectedAuthGeneration":1})", "err:not_authenticated"},
    // The typed code is read before the account is looked at.
    {"recover_revoked_sync_device", R"({"recoveryCode":"x","expectedAuthGeneration":1})",
     "err:recovery_code_mismatch"},
    {"revoke_sync_device", R"({"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f6aaaa","expectedAuthGeneration":1})",
     "err:not_authenticated"},
};

std::string with_generation(std::string args, std::uint64_t generation) {
  args.replace(args.find(":1}"), 3, ":" + std::to_string(generation) + "}");
  return args;
}

TEST_F(SyncEncryptionCommandsTest, EveryCommandAnswersOnlyTheMainWindowAndTheCurrentSession) {
  set_state("enabled", "true");
  dialogs().set_default_answer(DialogAnswer::Confirmed);
  for (const GuardCase& c : kCommands) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(call(c.command, c.args, "recording-overlay"), "err:main_window_required");
    EXPECT_EQ(call(c.command, with_generation(c.args, 7)), "err:account_changed");
  }
  EXPECT_EQ(dialogs().shown().size(), 1u) << "only the main window's reveal asks";
  EXPECT_EQ(state_of("enabled"), "true");
  EXPECT_TRUE(sync_.requests().empty());
}

// A sign-out moves the generation: a screen shown before it is out of date before anything else, and one shown
// after it finds nobody signed in.
TEST_F(SyncEncryptionCommandsTest, AfterASignOutAStaleScreenIsOutOfDateBeforeItIsSignedOut) {
  dialogs().set_default_answer(DialogAnswer::Confirmed);
  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  const std::uint64_t current = state().auth_store()->clerk_session_generation();
  ASSERT_NE(current, 1u);
  for (const GuardCase& c : kCommands) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(call(c.command, c.args), "err:account_changed");
    EXPECT_EQ(call(c.command, with_generation(c.args, current)), c.signed_out_reply);
  }
  EXPECT_TRUE(sync_.requests().empty());
}

TEST_F(SyncEncryptionCommandsTest, AHeldLockIsSyncBusyAndWritesNothing) {
  auto lock = hold_lock();
  EXPECT_EQ(call("enable_encrypted_sync", R"({"expectedAuthGeneration":1})"), "err:sync_busy");
  EXPECT_EQ(call("disable_encrypted_sync", R"({"removeKeyFromDevice":false,"expectedAuthGeneration":1})"),
            "err:sync_busy");
  EXPECT_EQ(state_of("enabled"), std::nullopt);
  EXPECT_EQ(state_of("recovery_code_ack_pending"), std::nullopt);
}

TEST_F(SyncEncryptionCommandsTest, AMistypedRecoveryChangesNothingEvenMidRecovery) {
  set_state("device_recovery_pending", "true");
  set_state("recovery_phase", "registering");
  auto lock = hold_lock();  // the code is refused before the lock is asked for
  EXPECT_EQ(call("recover_revoked_sync_device", R"({"recoveryCode":"OXS1-123","expectedAuthGeneration":1})"),
            "err:recovery_code_mismatch");
  EXPECT_EQ(state_of("device_recovery_pending"), "true");
  EXPECT_EQ(state_of("device_id"), std::nullopt);
  EXPECT_TRUE(sync_.requests().empty());
}

TEST_F(SyncEncryptionCommandsTest, ImportAndDisableReplyAsTheFrontEndExpects) {
  const RootKey key = key_filled(4);
  sync_.set_key_epoch(kServiceAccount, 1, commitment_of(key, 1));
  EXPECT_EQ(call("import_sync_recovery_code",
                 R"({"recoveryCode":")" + key.recovery_code() + R"(","expectedAuthGeneration":1})"),
            R"(ok:{"recoveryCode":null,"sync":null,"syncErrorCode":null})");
  EXPECT_EQ(state_of("key_configured"), "true");
  // The activation sync started by the import may or may not have finished the (empty) bootstrap by now; the
  // phases themselves are the engine tests' business.
  EXPECT_EQ(call_when_free("disable_encrypted_sync", R"({"removeKeyFromDevice":true,"expectedAuthGeneration":1})"),
            "ok:null");
  EXPECT_EQ(state_of("key_configured"), "false");
  EXPECT_EQ(key_in(key_store::kRootKeyService, 1), "none");
  EXPECT_EQ(call_when_free("enable_encrypted_sync", R"({"expectedAuthGeneration":1})"), "err:recovery_required");
}

// The id comes from the page and would name the rotation's target and the revocation's path.
TEST_F(SyncEncryptionCommandsTest, ARevocationOfAnIdThatIsNoUuidWritesNothing) {
  put_key(key_store::kRootKeyService, key_filled(1));
  for (const char* id : {"", "not-a-uuid", "../../data", "01953f10-2c4d-7e88-a1b2-c3d4e5f6aaaa/../x",
                         "01953f10-2c4d-7e88-a1b2-c3d4e5f6aaa%"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(call("revoke_sync_device", std::string(R"({"deviceId":")") + id + R"(","expectedAuthGeneration":1})"),
              "err:invalid_response");
  }
  EXPECT_EQ(state_of("rotation_target"), std::nullopt);
  EXPECT_EQ(key_in(key_store::kStagedRootKeyService, 2), "none");
  EXPECT_TRUE(sync_.requests().empty());
}

}  // namespace
}  // namespace orlix::sync::testing

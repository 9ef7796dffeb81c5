// A DesktopInput that keeps the clipboard in memory and records every key event, activation and clipboard
// write, for tests of the paste road and the context capture. Another application is acted out with
// copy_from_other_app(); failures are set per operation. A clipboard write by anyone moves the change count,
// as a display server's selection ownership does.
//   FakeDesktopInput input;
//   input.copy_from_other_app({{ClipboardFormat::Text, "mine"}});
//   ... paste ...
//   EXPECT_EQ(input.key_events(), (std::vector<std::string>{"down Control", "down V", "up V", "up Control"}));
// Safe from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orlix/core/error.h"
#include "platform/desktop_input.h"

namespace orlix::platform::testing {

class FakeDesktopInput : public DesktopInput {
 public:
  static constexpr const char* kNoTextMessage =
      "The clipboard contents were not available in the requested format or the clipboard is empty.";

  // --- focus ---
  FocusedWindow focused_window() override {
    std::lock_guard lock(mu_);
    return window_;
  }
  std::optional<FocusedText> focused_text(std::stop_token) override {
    std::lock_guard lock(mu_);
    return text_;
  }
  Status activate_window(WindowId window) override {
    std::lock_guard lock(mu_);
    if (window == 0) return error::Error::external_service("No window to activate");
    activated_.push_back(window);
    return ok();
  }

  // --- clipboard ---
  Result<std::string> clipboard_text() override {
    std::lock_guard lock(mu_);
    if (!display_) return error::Error::service_unavailable("No display");
    for (const auto& item : clipboard_) {
      if (item.format == ClipboardFormat::Text) return item.bytes;
    }
    return error::Error::not_found(kNoTextMessage);
  }
  SavedClipboard save_clipboard() override {
    std::lock_guard lock(mu_);
    ++saves_;
    return clipboard_;
  }
  Result<ClipboardWrite> set_clipboard_text(std::string_view text) override {
    std::lock_guard lock(mu_);
    if (write_failure_) return error::Error::external_service(*write_failure_);
    put_locked({{ClipboardFormat::Text, std::string(text)}});
    return ClipboardWrite{changes_};
  }
  Status restore_clipboard(const SavedClipboard& saved) override {
    std::lock_guard lock(mu_);
    if (!saved.empty()) {
      put_locked(saved);
      ++restores_;
    }
    return ok();
  }
  bool clipboard_unchanged_since(ClipboardWrite write) override {
    std::lock_guard lock(mu_);
    return changes_ == write.change;
  }
  Result<bool> restore_clipboard_if_unchanged(ClipboardWrite write, const SavedClipboard& saved) override {
    std::lock_guard lock(mu_);
    ++conditional_restores_;
    restored_.notify_all();
    if (changes_ != write.change) return false;
    if (!saved.empty()) {
      put_locked(saved);
      ++restores_;
    }
    return true;
  }
  std::uint64_t clipboard_change_count() override {
    std::lock_guard lock(mu_);
    return changes_;
  }

  // --- keys ---
  Status key_down(Key key) override { return key_event("down", key); }
  Status key_up(Key key) override { return key_event("up", key); }

  // --- what a test sets ---
  void set_focused_window(FocusedWindow window) {
    std::lock_guard lock(mu_);
    window_ = std::move(window);
  }
  void set_focused_text(std::optional<FocusedText> text) {
    std::lock_guard lock(mu_);
    text_ = std::move(text);
  }
  // Another application takes the clipboard with `items`.
  void copy_from_other_app(SavedClipboard items) {
    std::lock_guard lock(mu_);
    put_locked(std::move(items));
  }
  // Without a display the clipboard cannot be read at all.
  void set_display(bool present) {
    std::lock_guard lock(mu_);
    display_ = present;
  }
  // While set, every clipboard write fails with this text and changes nothing.
  void set_write_failure(std::optional<std::string> text) {
    std::lock_guard lock(mu_);
    write_failure_ = std::move(text);
  }
  // The key event with this 0-based position among all key events fails (once), with this text.
  void fail_key_event(std::size_t position, std::string text) {
    std::lock_guard lock(mu_);
    key_failure_at_ = position;
    key_failure_text_ = std::move(text);
  }
  // Runs after each key event, outside the fake's lock: the focused application reacting to a chord.
  void on_key(std::function<void(const std::string& event)> hook) {
    std::lock_guard lock(mu_);
    on_key_ = std::move(hook);
  }

  // --- what a test reads ---
  SavedClipboard clipboard() const {
    std::lock_guard lock(mu_);
    return clipboard_;
  }
  // "down V", "up Control", ... in the order they were posted.
  std::vector<std::string> key_events() const {
    std::lock_guard lock(mu_);
    return key_events_;
  }
  std::vector<WindowId> activated() const {
    std::lock_guard lock(mu_);
    return activated_;
  }
  int saves() const {
    std::lock_guard lock(mu_);
    return saves_;
  }
  // How many times a restore put contents back on the clipboard.
  int restores() const {
    std::lock_guard lock(mu_);
    return restores_;
  }
  // Waits (at most 10 s) until restore_clipboard_if_unchanged() has been called `count` times in all, for a
  // test whose restore runs on another thread; false when it was not.
  bool wait_for_conditional_restores(int count) {
    std::unique_lock lock(mu_);
    return restored_.wait_for(lock, std::chrono::seconds(10), [&] { return conditional_restores_ >= count; });
  }
  int conditional_restores() const {
    std::lock_guard lock(mu_);
    return conditional_restores_;
  }

 private:
  void put_locked(SavedClipboard items) {
    clipboard_ = std::move(items);
    ++changes_;
  }

  Status key_event(const char* direction, Key key) {
    std::function<void(const std::string&)> hook;
    std::string event = std::string(direction) + " " + key_name(key);
    {
      std::lock_guard lock(mu_);
      const std::size_t position = key_attempts_++;
      if (key_failure_at_ && *key_failure_at_ == position) {
        key_failure_at_.reset();
        return error::Error::external_service(key_failure_text_);
      }
      key_events_.push_back(event);
      hook = on_key_;
    }
    if (hook) hook(event);
    return ok();
  }

  static const char* key_name(Key key) {
    switch (key) {
      case Key::Control: return "Control";
      case Key::C: return "C";
      case Key::V: return "V";
    }
    return "?";
  }

  mutable std::mutex mu_;
  FocusedWindow window_;
  std::optional<FocusedText> text_;
  std::vector<WindowId> activated_;
  SavedClipboard clipboard_;
  std::uint64_t changes_ = 0;
  bool display_ = true;
  std::optional<std::string> write_failure_;
  std::optional<std::size_t> key_failure_at_;
  std::string key_failure_text_;
  std::size_t key_attempts_ = 0;
  std::vector<std::string> key_events_;
  std::function<void(const std::string&)> on_key_;
  int saves_ = 0;
  int restores_ = 0;
  int conditional_restores_ = 0;
  std::condition_variable restored_;
};

}  // namespace orlix::platform::testing

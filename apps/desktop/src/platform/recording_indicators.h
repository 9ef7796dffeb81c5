// The two recording indicators outside the web view: the tooltip of the tray icon and the recording items of
// the application menu. The desktop shell carries the changes out on the GTK thread; a process without a
// tray or menu (orlix-cli) uses HeadlessRecordingIndicators; tests record the calls
// (testing/fake_recording_indicators.h).
//   indicators.set_tray_tooltip("ORLIX — Recording");
//   indicators.set_menu_recording_label("recording");
// Safe from any thread; never fails (a missing tray, menu or item is skipped) and never waits for the shell.
#pragma once

#include <string_view>

namespace orlix::platform {

class RecordingIndicators {
 public:
  virtual ~RecordingIndicators() = default;
  // Sets the tooltip of the tray icon "orlix-tray" when there is one.
  virtual void set_tray_tooltip(std::string_view text) = 0;
  // Updates "menu-recording", "menu-pause" and "menu-stop" for the state word "recording", "paused" or any
  // other (idle); see recording_menu_items().
  virtual void set_menu_recording_label(std::string_view state) = 0;
  // Shows `accelerator` (an accelerator text, accelerator.h) as the keyboard shortcut of "menu-recording";
  // a text that does not parse leaves the item as it is.
  virtual void set_menu_recording_accelerator(std::string_view accelerator) = 0;
};

// The state of one recording menu item for a state word.
struct RecordingMenuItem {
  std::string_view id;
  std::string_view label;  // empty: the label stays as it is
  bool enabled = false;
};

// The three items, in the order "menu-recording", "menu-pause", "menu-stop". The word is compared exactly:
// "recording" and "paused" show a running capture ("Stop Recording", with "Pause Recording" or "Resume
// Recording", stop enabled); any other word shows none ("Start Recording", pause and stop disabled).
struct RecordingMenuItems {
  RecordingMenuItem items[3];
};
RecordingMenuItems recording_menu_items(std::string_view state);

// For a process without tray and menu: every change is dropped.
class HeadlessRecordingIndicators final : public RecordingIndicators {
 public:
  void set_tray_tooltip(std::string_view) override {}
  void set_menu_recording_label(std::string_view) override {}
  void set_menu_recording_accelerator(std::string_view) override {}
};

}  // namespace orlix::platform

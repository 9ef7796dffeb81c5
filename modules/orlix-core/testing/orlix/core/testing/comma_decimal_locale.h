// Switches the process's C locale to French (fr_FR.UTF-8, whose decimal separator is a comma) for the life of
// one test, as a desktop session under that locale runs (the window toolkit sets the locale from the
// environment), and puts the previous locale back afterwards. The locale is generated at build time into the
// build tree (from the sources of Debian's `locales` package) and found through LOCPATH, so nothing needs to
// be installed system-wide. Not thread-safe: no other thread may use the locale or the environment meanwhile.
//   orlix::testing::CommaDecimalLocale french;
//   ASSERT_TRUE(french.active());
#pragma once

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#ifndef ORLIX_TEST_LOCALE_DIR
#error "link the orlix-test-locale target to use the comma-decimal locale"
#endif

namespace orlix::testing {

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    if (const char* path = std::getenv("LOCPATH")) previous_path_ = path;
    if (const char* current = std::setlocale(LC_ALL, nullptr)) previous_locale_ = current;
    ::setenv("LOCPATH", ORLIX_TEST_LOCALE_DIR, 1);
    active_ = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr && std::localeconv()->decimal_point == std::string(",");
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, previous_locale_.c_str());
    if (previous_path_) {
      ::setenv("LOCPATH", previous_path_->c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
  }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // Whether the locale is in force: it was found and its decimal separator is a comma.
  bool active() const { return active_; }

 private:
  std::optional<std::string> previous_path_;
  std::string previous_locale_ = "C";
  bool active_ = false;
};

}  // namespace orlix::testing

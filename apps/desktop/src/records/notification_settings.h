// The user's notification preferences, stored as JSON text under the setting "notification_settings", returned
// by get_notification_settings and taken as the `settings` argument of update_notification_settings. Both
// readers use the same keys; a key that is missing takes its default below, while a quiet-hours bound given as
// null means no bound. The times are kept as the texts given ("HH:MM" expected, not checked here).
//   Result<NotificationSettings> s = json::from_text<NotificationSettings>(stored);
//   std::string text = json::to_text(*s);   // all ten keys, in declared order
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

inline constexpr const char* kNotificationSettingsKey = "notification_settings";

struct NotificationSettings {
  bool enabled = true;
  bool task_reminders = true;
  bool deadline_alerts = true;
  bool workout_reminders = true;
  bool daily_digest = true;
  bool weekly_review = true;
  std::string weekly_review_day = "monday";
  std::string weekly_review_time = "09:00";
  std::optional<std::string> quiet_hours_start = "22:00";
  std::optional<std::string> quiet_hours_end = "08:00";
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::NotificationSettings> {
  using T = records::NotificationSettings;
  static constexpr std::string_view name = "NotificationSettings";
  // The defaults repeat those of the struct so that a missing key reads as the default record's value.
  static constexpr auto fields = std::tuple{
      defaulted("enabled", &T::enabled, true),
      defaulted("taskReminders", &T::task_reminders, true),
      defaulted("deadlineAlerts", &T::deadline_alerts, true),
      defaulted("workoutReminders", &T::workout_reminders, true),
      defaulted("dailyDigest", &T::daily_digest, true),
      defaulted("weeklyReview", &T::weekly_review, true),
      defaulted("weeklyReviewDay", &T::weekly_review_day, "monday"),
      defaulted("weeklyReviewTime", &T::weekly_review_time, "09:00"),
      defaulted("quietHoursStart", &T::quiet_hours_start, "22:00"),
      defaulted("quietHoursEnd", &T::quiet_hours_end, "08:00"),
  };
};

}  // namespace orlix::json

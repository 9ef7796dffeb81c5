/*
 * Checks how the notification settings record is written as JSON and read back from it. Reading
 * cases sit in one table; each names a reader, an input and an outcome, which is either ok:
 * followed by the record written out again or err: followed by the parser's message. Successful
 * reads are thus seen through the writer, so a changed default or key order fails reading cases as
 * well as the golden text.
 */
#include "records/notification_settings.h"

#include <gtest/gtest.h>

#include "orlix/json/testing/read_case.h"

namespace orlix::records {
namespace {

using json::testing::ReadCase;
using json::testing::read_text;
using json::testing::read_value;

// This is a macro and not a constant because the table joins it to "ok:" as adjacent string
// literals, which the compiler does for literals alone.
#define DEFAULT_TEXT                                                                                        \
  R"({"enabled":true,"taskReminders":true,"deadlineAlerts":true,"workoutReminders":true,"dailyDigest":true,)" \
  R"("weeklyReview":true,"weeklyReviewDay":"monday","weeklyReviewTime":"09:00","quietHoursStart":"22:00",)"   \
  R"("quietHoursEnd":"08:00"})"

TEST(NotificationSettingsText, DefaultRecordGoldenText) {
  EXPECT_EQ(json::to_text(NotificationSettings{}), DEFAULT_TEXT);
}

TEST(NotificationSettingsText, WrittenRecordReadsBack) {
  NotificationSettings s;
  s.enabled = false;
  s.workout_reminders = false;
  s.weekly_review_day = "friday";
  // The time is plain text with no check of its form, so a value that is no time must survive
  // writing and reading.
  s.weekly_review_time = "not a time";
  // A cleared bound is written as null and reads back as no bound. A missing key is different: it
  // takes the default 22:00.
  s.quiet_hours_start.reset();
  const std::string text = json::to_text(s);
  EXPECT_EQ(text,
            R"({"enabled":false,"taskReminders":true,"deadlineAlerts":true,"workoutReminders":false,"dailyDigest":true,)"
            R"("weeklyReview":true,"weeklyReviewDay":"friday","weeklyReviewTime":"not a time","quietHoursStart":null,)"
            R"("quietHoursEnd":"08:00"})");
  // The record is read and written again, so equal texts show that no field is lost or reset to
  // its default on the way.
  EXPECT_EQ(read_text<NotificationSettings>(text), "ok:" + text);
}

class NotificationSettingsRead : public ::testing::TestWithParam<ReadCase> {};
// The reader is part of the case, so text input and argument values go through the same single
// check.
TEST_P(NotificationSettingsRead, ReadsAsStored) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Null is accepted for the quiet hour bounds but not for switches or texts. Error columns count
// from 1 and mark where reading stopped: in {"enabled":null} column 15 is the last letter of null,
// and for the repeated key column 33 is the closing quote of the second name, before its value is
// read. An array fills the fields by position and the rest keep their defaults; the record has ten
// fields, so the eleventh element, at column 50, counts as trailing text.
const ReadCase kNotificationSettingsCases[] = {
    {"empty_object_is_the_default", read_text<NotificationSettings>, " {} ", "ok:" DEFAULT_TEXT},
    {"null_start_is_no_bound_missing_end_is_default", read_text<NotificationSettings>, R"({"quietHoursStart":null})",
     R"(ok:{"enabled":true,"taskReminders":true,"deadlineAlerts":true,"workoutReminders":true,"dailyDigest":true,)"
     R"("weeklyReview":true,"weeklyReviewDay":"monday","weeklyReviewTime":"09:00","quietHoursStart":null,)"
     R"("quietHoursEnd":"08:00"})"},
    {"singular_key_names_nothing", read_text<NotificationSettings>, R"({"workoutReminder":false})", "ok:" DEFAULT_TEXT},
    {"plural_key", read_text<NotificationSettings>, R"({"workoutReminders":false,"weeklyReviewTime":"9h"})",
     R"(ok:{"enabled":true,"taskReminders":true,"deadlineAlerts":true,"workoutReminders":false,"dailyDigest":true,)"
     R"("weeklyReview":true,"weeklyReviewDay":"monday","weeklyReviewTime":"9h","quietHoursStart":"22:00",)"
     R"("quietHoursEnd":"08:00"})"},
    {"null_switch_fails", read_text<NotificationSettings>, R"({"enabled":null})",
     "err:invalid type: null, expected a boolean at line 1 column 15"},
    {"null_day_fails", read_text<NotificationSettings>, R"({"weeklyReviewDay":null})",
     "err:invalid type: null, expected a string at line 1 column 23"},
    {"repeated_key_fails", read_text<NotificationSettings>, R"({"dailyDigest":true,"dailyDigest":false})",
     "err:duplicate field `dailyDigest` at line 1 column 33"},
    {"other_keys_skipped", read_text<NotificationSettings>, R"({"x":{"y":[1,2]},"enabled":false})",
     R"(ok:{"enabled":false,"taskReminders":true,"deadlineAlerts":true,"workoutReminders":true,"dailyDigest":true,)"
     R"("weeklyReview":true,"weeklyReviewDay":"monday","weeklyReviewTime":"09:00","quietHoursStart":"22:00",)"
     R"("quietHoursEnd":"08:00"})"},
    {"short_array_takes_defaults", read_text<NotificationSettings>, R"([false,false])",
     R"(ok:{"enabled":false,"taskReminders":false,"deadlineAlerts":true,"workoutReminders":true,"dailyDigest":true,)"
     R"("weeklyReview":true,"weeklyReviewDay":"monday","weeklyReviewTime":"09:00","quietHoursStart":"22:00",)"
     R"("quietHoursEnd":"08:00"})"},
    {"long_array_fails", read_text<NotificationSettings>, R"([true,true,true,true,true,true,"m","t",null,null,1])",
     "err:trailing characters at line 1 column 50"},
    {"text_after_fails", read_text<NotificationSettings>, R"({} {})", "err:trailing characters at line 1 column 4"},
    {"number_fails", read_text<NotificationSettings>, "5",
     "err:invalid type: integer `5`, expected struct NotificationSettings at line 1 column 1"},
    {"argument_reader_same_keys", read_value<NotificationSettings>, R"({"taskReminders":false,"quietHoursEnd":null})",
     R"(ok:{"enabled":true,"taskReminders":false,"deadlineAlerts":true,"workoutReminders":true,"dailyDigest":true,)"
     R"("weeklyReview":true,"weeklyReviewDay":"monday","weeklyReviewTime":"09:00","quietHoursStart":"22:00",)"
     R"("quietHoursEnd":null})"},
};
// GoogleTest needs the generated names to be unique and made of letters, digits and underscores,
// so a new case has to keep to that.
INSTANTIATE_TEST_SUITE_P(Settings, NotificationSettingsRead, ::testing::ValuesIn(kNotificationSettingsCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::records

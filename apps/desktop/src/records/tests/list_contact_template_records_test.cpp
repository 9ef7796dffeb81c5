// The reply records of lists, contacts and note templates as the UI receives them, and the readings of the
// words a user types for a list type or a contact channel.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "orlix/json/convert.h"
#include "records/contact_records.h"
#include "records/list_inputs.h"
#include "records/list_item_response.h"
#include "records/json_text.h"
#include "records/template_response.h"

namespace orlix::records {
namespace {

using namespace std::chrono_literals;

// Shared base time; cases add an offset to it, so the expected texts differ from 12:00:00 by just
// that amount.
const time::Timestamp kNoon = time::Timestamp(std::chrono::sys_days{std::chrono::year{2025} / 3 / 31} + 12h);

TEST(ListRecords, ListAndItemsWriteEveryKeyInOrder) {
  // The initializers are positional and follow the member order of the models, so a reordered
  // member would silently move a value where the types allow it.
  const db::list::Model list{4, "Books", db::ListType::Reading, std::nullopt, std::nullopt, kNoon, std::nullopt};
  const db::list_item::Model open{9, 4, "Dune", false, 2, std::nullopt, kNoon, std::nullopt};
  const db::list_item::Model done{10, 4, "Emma", true, 5, 77, kNoon + 1s, kNoon + 2min};
  // Both counters come from the items passed in: two items, one of them completed, give 2 and 1.
  EXPECT_EQ(reply_body(lists::with_items(list, {open, done})),
            R"({"list":{"id":4,"name":"Books","listType":"reading","description":null,"iconEmoji":null,)"
            R"("createdAt":"2025-03-31T12:00:00+00:00","updatedAt":null},)"
            R"("items":[{"id":9,"listId":4,"text":"Dune","completed":false,"sortOrder":2,"noteId":null,)"
            R"("createdAt":"2025-03-31T12:00:00+00:00","completedAt":null},)"
            R"({"id":10,"listId":4,"text":"Emma","completed":true,"sortOrder":5,"noteId":77,)"
            R"("createdAt":"2025-03-31T12:00:01+00:00","completedAt":"2025-03-31T12:02:00+00:00"}],)"
            R"("totalItems":2,"completedItems":1})");
  // A list without items still writes an empty array and zero counters. Searching for the tail is
  // enough, since the list part was compared in full above.
  EXPECT_NE(reply_body(lists::with_items(list, {})).find(R"("updatedAt":null},"items":[],"totalItems":0,"completedItems":0})"),
            std::string::npos);
}

TEST(ListRecords, CreationTimesKeepTheFewestDigitsThatHoldThem) {
  const struct {
    std::chrono::nanoseconds past;
    std::string_view text;
  } cases[] = {
      {0ns, "2025-03-31T12:00:00+00:00"},
      {123ms, "2025-03-31T12:00:00.123+00:00"},
      {123456us, "2025-03-31T12:00:00.123456+00:00"},
      {123456789ns, "2025-03-31T12:00:00.123456789+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    db::list_item::Model item{1, 1, "x", false, 1, std::nullopt, kNoon + c.past, std::nullopt};
    EXPECT_EQ(lists::item_to_response(item).created_at, c.text);
  }
}

TEST(ListRecords, ListTypeWordsAreComparedWholeInAnyCase) {
  // Case is ignored but blanks are not trimmed, so "shopping " does not match. A word that matches
  // nothing, such as the singular "exercise", becomes General instead of an error.
  const struct {
    std::string_view word;
    db::ListType type;
  } cases[] = {
      {"Shopping", db::ListType::Shopping}, {"SHOPPING", db::ListType::Shopping},
      {"shopping ", db::ListType::General}, {"groceries", db::ListType::General},
      {"", db::ListType::General},          {"exercise", db::ListType::General},
      {"Exercises", db::ListType::Exercises}, {"IDEAS", db::ListType::Ideas},
      {"reading", db::ListType::Reading},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(lists::parse_list_type(c.word), c.type);
  }
}

TEST(ListRecords, InputsReadObjectsOrArraysAndRefuseBadOrders) {
  // Array elements are read by position: name, list type, description, icon. An empty string stays
  // an empty text while null means no value, and the type word is kept as typed.
  auto as_array = json::from_text<CreateListInput>(R"(["Books", "SHOPPING", "", null])");
  ASSERT_TRUE(as_array) << as_array.error().to_string();
  EXPECT_EQ(as_array->list_type, "SHOPPING");
  EXPECT_EQ(as_array->description, "");
  EXPECT_EQ(as_array->icon_emoji, std::nullopt);

  // Unknown keys such as "other" are skipped, and a negative position is accepted.
  auto orders = json::from_text<ReorderItemsInput>(R"({"orders":[[12,3],[99999,-1]],"other":1})");
  ASSERT_TRUE(orders) << orders.error().to_string();
  EXPECT_EQ(orders->orders, (std::vector<ReorderPair>{{12, 3}, {99999, -1}}));
  // Refused in turn are a missing orders key, a triple in place of a pair, a position one above
  // the signed 32-bit maximum of 2147483647, and an object in place of a pair.
  for (std::string_view bad : {R"({})", R"({"orders":[[1,2,3]]})", R"({"orders":[[1,2147483648]]})",
                               R"({"orders":[{"id":1}]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(json::from_text<ReorderItemsInput>(bad));
  }
}

TEST(ContactRecords, ContactWritesItsChannelAndNoOwner) {
  // The user id and owner key are set so that the full comparison below proves they do not reach
  // the UI.
  const db::contact::Model row{.id = 3, .user_id = 1, .owner_key = "local:default", .name = "Ana",
                               .email = std::nullopt, .phone = "+33 6", .preferred_channel = db::PreferredChannel::Sms,
                               .notes = std::nullopt, .created_at = kNoon, .updated_at = std::nullopt};
  EXPECT_EQ(reply_body(contacts::contact_to_response(row)),
            R"({"id":3,"name":"Ana","email":null,"phone":"+33 6","preferredChannel":"sms","notes":null,)"
            R"("createdAt":"2025-03-31T12:00:00+00:00","updatedAt":null})");
}

TEST(ContactRecords, ChannelWordsAreComparedWholeInAnyCase) {
  using db::PreferredChannel;
  // An unknown word gives nullopt, which differs from the channel None that "NONE" names. List
  // types, by contrast, fall back to a default.
  const struct {
    std::string_view word;
    std::optional<PreferredChannel> channel;
  } cases[] = {
      {"SMS", PreferredChannel::Sms}, {"Sms", PreferredChannel::Sms},     {"NONE", PreferredChannel::None},
      {"email", PreferredChannel::Email}, {" sms", std::nullopt},        {"whatsapp", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(contacts::parse_channel(c.word), c.channel);
  }
}

TEST(ContactRecords, MentionsLoseTheirBlanksAndLeadingAtSigns) {
  // Outer blanks are removed first and leading at signs after that, with no second trim: "@ Alice"
  // becomes " Alice". An at sign at the end stays, as in "Ana@". Blanks include the no-break space
  // U+00A0 and the ideographic space U+3000, not just ASCII ones.
  const struct {
    std::string_view typed;
    std::string_view name;
  } cases[] = {
      {"  @Alice ", "Alice"}, {"@@", ""},        {"  \t ", ""},         {"@ Alice", " Alice"},
      {"Bob", "Bob"},         {"@@@Ana@", "Ana@"}, {"\u00A0@Ana\u3000", "Ana"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(contacts::mentioned_name(c.typed), c.name);
  }
}

TEST(TemplateRecords, FieldsAreReadAsAStrictArrayOfTexts) {
  // The column stores the field names as JSON text, and blanks around the array are allowed. The
  // row's two times do not appear in the reply.
  db::user_template::Model row{.id = 8, .name = "Retro", .icon = "R", .prompt_text = "Say \"why\"",
                               .extract_fields = " [\"title\",\"tags\"]\n", .is_builtin = false, .is_default = true,
                               .sort_order = -2, .created_at = kNoon, .updated_at = kNoon};
  EXPECT_EQ(reply_body(templates::template_to_response(row)),
            R"({"id":8,"name":"Retro","icon":"R","promptText":"Say \"why\"","extractFields":["title","tags"],)"
            R"("isBuiltin":false,"isDefault":true,"sortOrder":-2})");
  // Text that is not purely an array of strings gives an empty list, with no error and no partial
  // result: ["a",1] loses "a" as well.
  for (std::string_view stored : {"not json", R"(["a",1])", "null", R"(["a"] x)", R"({"a":1})", ""}) {
    SCOPED_TRACE(stored);
    row.extract_fields = stored;
    EXPECT_TRUE(templates::template_to_response(row).extract_fields.empty());
  }
  // This is the opposite direction, from names to stored text. Quotes are escaped, and no names
  // gives [], which reads back as an empty list.
  EXPECT_EQ(templates::extract_fields_text({"a b", "c\"d"}), R"(["a b","c\"d"])");
  EXPECT_EQ(templates::extract_fields_text({}), "[]");
}

}  // namespace
}  // namespace orlix::records

#include "dictation/target_channel.h"

#include <array>
#include <initializer_list>

#include "dictation/substring_match.h"
#include "orlix/core/ascii_case.h"

namespace orlix::dictation {
namespace {

struct ChannelGroup {
  std::string_view hint;
  std::initializer_list<std::string_view> entries;
};

// In order: the first group with an entry in the haystack decides. Each service's public web host stands
// beside the words, sought the same way; X's host keeps its "//" so that hosts ending in "x.com" (dropbox.com)
// do not count as X.
const std::array<ChannelGroup, 4> kChannelGroups{{
    {kLlmPromptHint,
     {"chatgpt", "chat.openai.com", "claude.ai", "gemini.google.com", "perplexity.ai", "copilot.microsoft.com",
      "poe.com"}},
    {kChatMessageHint,
     {"slack", "telegram", "whatsapp", "discord", "signal", "messages", "teams", "twitter", "web.telegram.org",
      "web.whatsapp.com", "discord.com/channels", "app.slack.com", "teams.microsoft.com", "//x.com",
      "twitter.com"}},
    {kEmailDraftHint,
     {"mail", "outlook", "gmail", "superhuman", "spark", "mail.google.com", "outlook.office.com",
      "outlook.live.com", "proton.me/mail", "mail.yahoo.com", "fastmail.com"}},
    {kNoteOrEditorHint,
     {"notion", "notes", "obsidian", "editor", "vscode", "visual studio", "cursor", "antigravity", "document",
      "docs.google.com"}},
}};

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> target_channel_hint(const app::CursorContext& context) {
  const std::string app = text::to_ascii_lowercase(context.app_name);
  const std::string bundle = text::to_ascii_lowercase(context.bundle_id);
  const std::string title = text::to_ascii_lowercase(context.window_title.value_or(""));
  const std::string url = text::to_ascii_lowercase(context.active_url.value_or(""));

  if ((contains(app, "cursor") || contains(bundle, "cursor")) &&
      contains_any(title, {"chat", "composer", "agent", "ask"})) {
    return std::string(kLlmPromptHint);
  }
  const std::string haystack = app + " " + bundle + " " + title + " " + url;
  for (const auto& group : kChannelGroups) {
    if (contains_any(haystack, group.entries)) return std::string(group.hint);
  }
  return std::nullopt;
}

}  // namespace orlix::dictation

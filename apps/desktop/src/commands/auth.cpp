// The sign-in commands: the main window authorizes a hosted session, pushes its transport header and its
// session token, reads the session generation back and signs out; any window may read the sign-in status and
// the session user. A token that is accepted first brings the owner's earlier local rows into its scope, then
// announces the account ("account-scope-ready", "tasks-updated", "projects-updated"). No command here makes a
// network request.
//
// The session-changing commands (begin, set token, sign-out) hold the store's session-transition lock for
// their whole run, so two of them never interleave; setting a token also holds the account-switch lock, taken
// first, which waits for a notification tick to end. They run on the blocking pool because they wait on those
// locks, the keyring and the database.
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "account/sign_out.h"
#include "auth_store/auth_store.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/room_reply.h"
#include "orlix/core/timestamp.h"

namespace orlix::commands {
namespace {

constexpr std::string_view kMainWindowRequired = "main_window_required";

bool from_main_window(const CommandCall& call) { return call.window_label == kMainWindowLabel; }

auth::AuthStore& store_of(const CommandCall& call) { return *call.app.state->auth_store(); }

void begin_clerk_session_sync(PendingCall call) {
  auto session_id = require_string(call.call(), "sessionId");
  if (!session_id) return call.answer(session_id.error());
  if (!from_main_window(call.call())) {
    return call.answer(CommandError("Only the main window can authorize a Clerk session"));
  }
  call.app().runtime.run_blocking([call, session_id = std::move(*session_id)] {
    auto& store = store_of(call.call());
    std::unique_lock transition(*store.session_transition_lock());
    const auto generation = store.begin_clerk_session_sync(session_id);
    if (!generation) return call.answer(CommandError("Clerk session is missing or was invalidated by logout"));
    call.answer(records::JsonText::of(json::Value(*generation)));
  });
}

void set_clerk_transport_header(PendingCall call) {
  auto header = optional_arg<std::string>(call.call(), "header");
  if (!header) return call.answer(header.error());
  auto generation = require_arg<std::uint64_t>(call.call(), "expectedGeneration");
  if (!generation) return call.answer(generation.error());
  if (!from_main_window(call.call())) return call.answer(CommandError(std::string(kMainWindowRequired)));
  // Persisting the header waits on the keyring.
  call.app().runtime.run_blocking([call, header = std::move(*header), generation = *generation] {
    const auto token = header ? std::optional<std::string_view>(*header) : std::nullopt;
    call.answer(records::JsonText::of(store_of(call.call()).set_clerk_transport_header(token, generation)));
  });
}

void set_clerk_token(PendingCall call) {
  auto token = require_string(call.call(), "token");
  if (!token) return call.answer(token.error());
  auto email = optional_arg<std::string>(call.call(), "email");
  if (!email) return call.answer(email.error());
  auto generation = require_arg<std::uint64_t>(call.call(), "expectedGeneration");
  if (!generation) return call.answer(generation.error());
  if (!from_main_window(call.call())) return call.answer(CommandError(std::string(kMainWindowRequired)));
  call.app().runtime.run_blocking(
      [call, token = std::move(*token), email = std::move(*email), generation = *generation] {
        const auto email_view = email ? std::optional<std::string_view>(*email) : std::nullopt;
        call.answer(null_reply_of(account::accept_session_token(
            call.app(), {.token = token, .email = email_view, .expected_generation = generation})));
      });
}

void clear_clerk_token(PendingCall call) {
  if (!from_main_window(call.call())) return call.answer(CommandError(std::string(kMainWindowRequired)));
  call.app().runtime.run_blocking([call] {
    account::sign_out(call.app());
    call.answer(records::JsonText::null());
  });
}

void get_clerk_auth_generation(PendingCall call) {
  if (!from_main_window(call.call())) return call.answer(CommandError(std::string(kMainWindowRequired)));
  call.answer(records::JsonText::of(json::Value(store_of(call.call()).clerk_session_generation())));
}

void get_clerk_transport_header(PendingCall call) {
  if (!from_main_window(call.call())) return call.answer(CommandError(std::string(kMainWindowRequired)));
  const auto header = store_of(call.call()).get_clerk_transport_header();
  call.answer(header ? records::JsonText::of(json::Value(*header)) : records::JsonText::null());
}

void start_dev_oauth_callback(PendingCall call) {
  if (!from_main_window(call.call())) return call.answer(CommandError(std::string(kMainWindowRequired)));
  call.answer(records::JsonText::null());
}

void get_auth_status(PendingCall call) {
  const auto& store = store_of(call.call());
  std::string out;
  json::ObjectWriter object(out);
  object.field_bool("authenticated", store.has_cached_access_token());
  object.field_opt_string("email", store.get_cached_email());
  object.close();
  call.answer(records::JsonText{std::move(out)});
}

void get_current_user(PendingCall call) {
  const auto& user = call.app().state->user();
  std::string out;
  json::ObjectWriter object(out);
  object.field_i64("id", user.id);
  object.field_str("name", user.name);
  object.field_opt_string("email", user.email);
  object.field_str("createdAt", time::format_timestamp(user.created_at, time::UtcDesignator::PlusZero));
  object.close();
  call.answer(records::JsonText{std::move(out)});
}

}  // namespace

void register_auth_commands(CommandRegistry& registry) {
  // begin_clerk_session_sync {sessionId} -> the session generation; main window only.
  registry.add("begin_clerk_session_sync", begin_clerk_session_sync);
  // set_clerk_transport_header {header, expectedGeneration} -> true when stored (false when stale).
  registry.add("set_clerk_transport_header", set_clerk_transport_header);
  // set_clerk_token {token, email, expectedGeneration} -> null; prepares and announces the owner's scope.
  registry.add("set_clerk_token", set_clerk_token);
  // clear_clerk_token {} -> null; signs out, aborts live sessions, emits "clerk-transport-auth-cleared".
  registry.add("clear_clerk_token", clear_clerk_token);
  // get_clerk_auth_generation {} -> the session generation; main window only.
  registry.add("get_clerk_auth_generation", get_clerk_auth_generation);
  // get_clerk_transport_header {} -> "Bearer ..." or null; main window only.
  registry.add("get_clerk_transport_header", get_clerk_transport_header);
  // start_dev_oauth_callback {} -> null; main window only; does nothing else.
  registry.add("start_dev_oauth_callback", start_dev_oauth_callback);
  // get_auth_status {} -> {authenticated, email}.
  registry.add("get_auth_status", get_auth_status);
  // get_current_user {} -> {id, name, email, createdAt} of the session user.
  registry.add("get_current_user", get_current_user);
}

}  // namespace orlix::commands

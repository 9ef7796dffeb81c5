#include "platform/linux/credential_store_libsecret.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <thread>

#include "orlix/core/expected.h"
#include "orlix/core/log.h"

namespace orlix::platform::linux_desktop {
namespace {

constexpr std::string_view kCredentialStoreLibsecretLogTarget = "orlix_desktop::credential_store";

const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "com.orlix.desktop.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// A GCancellable that cancels itself when the time limit passes before the call ends.
class TimeLimit {
 public:
  explicit TimeLimit(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
    watchdog_ = std::thread([this, limit] {
      std::unique_lock lock(mu_);
      if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
    });
  }
  ~TimeLimit() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    done_cv_.notify_all();
    watchdog_.join();
    g_object_unref(cancellable_);
  }
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

  GCancellable* get() const { return cancellable_; }
  bool expired() const { return g_cancellable_is_cancelled(cancellable_); }

 private:
  GCancellable* cancellable_;
  std::mutex mu_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread watchdog_;
};

// The text of a failed call, and frees the error.
std::string take_message(GError* error, const TimeLimit& limit) {
  std::string message = limit.expired() ? "the keyring did not answer in time (locked or unreachable)"
                                        : (error != nullptr && error->message != nullptr ? error->message : "unknown error");
  if (error != nullptr) g_error_free(error);
  return message;
}

constexpr std::string_view kLockedText =
    "the desktop keyring is locked: its item of this service and account can be neither read nor removed";

// Whether the keyring holds an item of (service, account) in a locked collection. The lookup and the clear
// pass over locked items without an error, exactly as over no item at all; a search of every item, which
// unlocks nothing and prompts for nothing, tells the two apart. The error is the text of a failed search.
Expected<bool, std::string> locked_item_exists(const std::string& service, const std::string& account,
                                               std::chrono::milliseconds time_limit) {
  TimeLimit limit(time_limit);
  GError* error = nullptr;
  GList* found = secret_password_search_sync(credential_schema(), SECRET_SEARCH_ALL, limit.get(), &error, "service",
                                             service.c_str(), "account", account.c_str(), nullptr);
  if (error != nullptr || limit.expired()) {
    g_list_free_full(found, g_object_unref);
    return take_message(error, limit);
  }
  bool locked = false;
  for (GList* it = found; it != nullptr; it = it->next) {
    if (SECRET_IS_ITEM(it->data) && secret_item_get_locked(SECRET_ITEM(it->data))) locked = true;
  }
  g_list_free_full(found, g_object_unref);
  return locked;
}

}  // namespace

bool LibsecretCredentialStore::persistent() const {
  std::lock_guard lock(mu_);
  return !memory_only_;
}

void LibsecretCredentialStore::fall_back_to_memory(const std::string& reason) {
  memory_only_ = true;
  log::warn(kCredentialStoreLibsecretLogTarget,
            "The desktop keyring is unavailable; secrets are kept in memory for this run only error={}",
            log::untrusted(reason));
}

Result<std::optional<std::string>> LibsecretCredentialStore::load(std::string_view service, std::string_view account) {
  std::lock_guard lock(mu_);
  const std::string s(service), a(account);
  if (!memory_only_) {
    TimeLimit limit(options_.call_time_limit);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(credential_schema(), limit.get(), &error, "service", s.c_str(),
                                                "account", a.c_str(), nullptr);
    if (error == nullptr && !limit.expired()) {
      if (secret == nullptr) {
        auto locked = locked_item_exists(s, a, options_.call_time_limit);
        if (!locked) return error::Error::service_unavailable(std::move(locked.error()));
        if (*locked) return error::Error::service_unavailable(std::string(kLockedText));
        return std::optional<std::string>();
      }
      std::string value(secret);
      secret_password_free(secret);
      return std::optional<std::string>(std::move(value));
    }
    if (secret != nullptr) secret_password_free(secret);
    fall_back_to_memory(take_message(error, limit));
  }
  const auto it = memory_.find({s, a});
  return it == memory_.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
}

Status LibsecretCredentialStore::save(std::string_view service, std::string_view account, std::string_view secret) {
  std::lock_guard lock(mu_);
  const std::string s(service), a(account), value(secret);
  if (!memory_only_) {
    TimeLimit limit(options_.call_time_limit);
    GError* error = nullptr;
    const std::string label = "Orlix " + s;
    const gboolean stored =
        secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                   limit.get(), &error, "service", s.c_str(), "account", a.c_str(), nullptr);
    if (stored && error == nullptr && !limit.expired()) return ok();
    fall_back_to_memory(take_message(error, limit));
  }
  memory_[{s, a}] = value;
  return ok();
}

Result<bool> LibsecretCredentialStore::remove(std::string_view service, std::string_view account) {
  std::lock_guard lock(mu_);
  const std::string s(service), a(account);
  if (!memory_only_) {
    TimeLimit limit(options_.call_time_limit);
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(credential_schema(), limit.get(), &error, "service",
                                                        s.c_str(), "account", a.c_str(), nullptr);
    if (error == nullptr && !limit.expired()) {
      if (removed != FALSE) return true;
      auto locked = locked_item_exists(s, a, options_.call_time_limit);
      if (!locked) return error::Error::service_unavailable(std::move(locked.error()));
      if (*locked) return error::Error::service_unavailable(std::string(kLockedText));
      return false;
    }
    fall_back_to_memory(take_message(error, limit));
  }
  return memory_.erase({s, a}) > 0;
}

}  // namespace orlix::platform::linux_desktop

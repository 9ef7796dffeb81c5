#include "platform/linux/focused_text_atspi.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <atspi/atspi.h>

#include "orlix/core/log.h"
#include "platform/linux/accessibility_libraries.h"

namespace orlix::platform::linux_desktop {
namespace {

constexpr std::string_view kFocusedTextLogTarget = "orlix_desktop::focused_text";

// Each bus call waits at most this long for the application (and for a bus that is still starting).
constexpr int kCallTimeoutMs = 500;
constexpr int kStartupTimeoutMs = 2000;
// The walk for the focused object stops after this many objects, so a huge document cannot hold us up.
constexpr int kMaxVisitedObjects = 3000;
constexpr int kMaxDepth = 64;

// A GObject reference released at scope exit.
template <class T>
struct Ref {
  T* p = nullptr;
  explicit Ref(T* ptr = nullptr) : p(ptr) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      if (p != nullptr) g_object_unref(p);
      p = std::exchange(o.p, nullptr);
    }
    return *this;
  }
  ~Ref() {
    if (p != nullptr) g_object_unref(p);
  }
  T* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Clears a call's error; true when there was one.
bool failed(GError*& error) {
  if (error == nullptr) return false;
  g_error_free(error);
  error = nullptr;
  return true;
}

bool has_state(AtspiAccessible* object, AtspiStateType state) {
  Ref<AtspiStateSet> set(atspi_accessible_get_state_set(object));
  return set && atspi_state_set_contains(set.get(), state);
}

std::optional<std::string> take_text(gchar* text) {
  if (text == nullptr) return std::nullopt;
  std::string out(text);
  g_free(text);
  return out;
}

// The focused object below `object`, depth first, visiting at most kMaxVisitedObjects.
Ref<AtspiAccessible> find_focused(AtspiAccessible* object, int depth, int& visited) {
  if (++visited > kMaxVisitedObjects || depth > kMaxDepth) return Ref<AtspiAccessible>();
  if (depth > 0 && has_state(object, ATSPI_STATE_FOCUSED)) return Ref<AtspiAccessible>(
      static_cast<AtspiAccessible*>(g_object_ref(object)));
  GError* error = nullptr;
  const int count = atspi_accessible_get_child_count(object, &error);
  if (failed(error)) return Ref<AtspiAccessible>();
  for (int i = 0; i < count; ++i) {
    Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, &error));
    if (failed(error) || !child) continue;
    if (auto found = find_focused(child.get(), depth + 1, visited)) return found;
    if (visited > kMaxVisitedObjects) break;
  }
  return Ref<AtspiAccessible>();
}

// The address of the web document that holds `object`, if any.
std::optional<std::string> document_url(AtspiAccessible* object) {
  GError* error = nullptr;
  Ref<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(object)));
  for (int depth = 0; current && depth < kMaxDepth; ++depth) {
    if (atspi_accessible_get_role(current.get(), &error) == ATSPI_ROLE_DOCUMENT_WEB && !failed(error)) {
      Ref<AtspiDocument> document(atspi_accessible_get_document_iface(current.get()));
      if (!document) return std::nullopt;
      gchar attribute[] = "DocURL";
      auto url = take_text(atspi_document_get_document_attribute_value(document.get(), attribute, &error));
      if (failed(error) || !url || url->empty()) return std::nullopt;
      return url;
    }
    failed(error);
    Ref<AtspiAccessible> parent(atspi_accessible_get_parent(current.get(), &error));
    if (failed(error)) return std::nullopt;
    current = std::move(parent);
  }
  return std::nullopt;
}

FocusedText describe(AtspiAccessible* focused) {
  FocusedText out;
  out.document_url = document_url(focused);
  Ref<AtspiText> text(atspi_accessible_get_text_iface(focused));
  if (!text) return out;
  GError* error = nullptr;
  const int caret = atspi_text_get_caret_offset(text.get(), &error);
  if (!failed(error) && caret >= 0) {
    out.caret_offset = caret;
    const int start = static_cast<int>(std::max<std::int64_t>(0, caret - kMaxTextBeforeCaret));
    out.text_before_caret = take_text(atspi_text_get_text(text.get(), start, caret, &error));
    if (failed(error)) out.text_before_caret.reset();
  }
  const int selections = atspi_text_get_n_selections(text.get(), &error);
  if (!failed(error) && selections > 0) {
    AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error);
    if (!failed(error) && range != nullptr) {
      if (range->end_offset > range->start_offset) {
        out.selection = take_text(atspi_text_get_text(text.get(), range->start_offset, range->end_offset, &error));
        if (failed(error)) out.selection.reset();
      }
      g_free(range);
    }
  }
  return out;
}

// Whether a private connection to `address` can be opened (and then closed again).
bool can_connect(const char* address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(address, &error);
  dbus_error_free(&error);
  if (connection == nullptr) return false;
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
  return true;
}

// Whether the accessibility bus can be reached: the session bus names it and it accepts a connection.
// libatspi asks the same questions without a way to fail (libdbus then ends the process on the null
// connection it gets back), so they are asked here first, on connections of our own.
bool accessibility_bus_reachable() {
  if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS")) return can_connect(address);
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (session == nullptr) return false;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(session, &error);
  bool reachable = false;
  if (connection != nullptr && dbus_bus_register(connection, &error)) {
    DBusMessage* call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, kStartupTimeoutMs, &error);
    dbus_message_unref(call);
    if (reply != nullptr) {
      const char* address = nullptr;
      reachable = dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID) &&
                  address != nullptr && *address != '\0' && can_connect(address);
      dbus_message_unref(reply);
    }
  }
  if (connection != nullptr) {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
  dbus_error_free(&error);
  return reachable;
}

}  // namespace

struct AtspiFocusedText::State {
  std::mutex mu;
  std::condition_variable ready;
  std::deque<std::function<void()>> tasks;
  bool available = false;
  bool init_failed = false;
  bool library_problem_logged = false;
  GMainContext* context = nullptr;  // libatspi's main context, run only on the accessibility thread

  // libatspi's connection is process-wide, so the thread that uses it is too: it starts with the first read
  // and serves every AtspiFocusedText until the process ends.
  static State& shared() {
    static State* state = [] {
      auto* s = new State;
      std::thread([s] { s->run(); }).detach();
      return s;
    }();
    return *state;
  }

  [[noreturn]] void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mu);
        ready.wait(lock, [&] { return !tasks.empty(); });
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }

  // Runs `task` on the accessibility thread and waits for its answer, or for `stop`: the answer of a task the
  // caller stopped waiting for is dropped by the thread.
  std::optional<FocusedText> call(std::function<std::optional<FocusedText>()> task, std::stop_token stop) {
    if (stop.stop_requested()) return std::nullopt;  // shutting down: no new question for the bus
    struct Answer {
      std::mutex mu;
      std::condition_variable_any given;
      bool done = false;                  // guarded by mu
      std::optional<FocusedText> value;  // guarded by mu
    };
    auto answer = std::make_shared<Answer>();
    {
      std::lock_guard lock(mu);
      tasks.push_back([task = std::move(task), answer] {
        auto value = task();
        {
          std::lock_guard done_lock(answer->mu);
          answer->value = std::move(value);
          answer->done = true;
        }
        answer->given.notify_all();
      });
    }
    ready.notify_all();
    std::unique_lock lock(answer->mu);
    if (!answer->given.wait(lock, stop, [&] { return answer->done; })) return std::nullopt;
    return std::move(answer->value);
  }

  // On the accessibility thread. libatspi connects once per process; without a session bus that can name an
  // accessibility bus there is nothing to connect to, and the connection waits for a read made with one.
  bool ensure_bus() {
    if (available) return true;
    if (auto problem = accessibility_library_problem()) {
      if (!library_problem_logged) {
        log::warn(kFocusedTextLogTarget, "The accessibility bus cannot be used: {}", log::untrusted(*problem));
        library_problem_logged = true;
      }
      return false;
    }
    if (init_failed || !accessibility_bus_reachable()) return false;
    // A failed start (not 0, or 1 for one made before) still counts as made for libatspi: it answers 1 to the
    // next call and then asks a bus it never joined, on which libdbus ends the process. It never completes that
    // start, so the bus stays unused until the application restarts.
    const int result = atspi_init();
    if (result != 0 && result != 1) {
      init_failed = true;
      log::warn(kFocusedTextLogTarget,
                "The accessibility bus could not be joined (code {}); focused fields are not read until the "
                "application restarts",
                result);
      return false;
    }
    available = true;
    atspi_set_timeout(kCallTimeoutMs, kStartupTimeoutMs);
    // libatspi hands its bus to the default main context, which the desktop's toolkit thread runs: its
    // signal handlers would then touch libatspi's cache on that thread while we read it on this one. A context
    // of our own, run only here, keeps every libatspi call on this thread.
    context = g_main_context_new();
    atspi_set_main_context(context);
    return true;
  }

  // libatspi keeps each object's states up to date from the applications' change signals, which it handles
  // only while a call of ours waits. Handling the signals that arrived since the last read first means the
  // walk below sees the focus as it is now. (Turning the cache off instead makes the signal handler itself
  // call out while a call is waiting, and libdbus then waits on itself.)
  void handle_pending_signals(DBusConnection* bus) {
    dbus_connection_read_write(bus, 0);
    while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    while (g_main_context_iteration(context, FALSE)) {
    }
  }

  std::optional<FocusedText> read(std::optional<std::int64_t> pid) {
    if (!ensure_bus()) return std::nullopt;
    // libatspi drops a connection that broke and makes a new one at its next use; when that fails it has none,
    // and any question to it would end the process in libdbus.
    DBusConnection* bus = atspi_get_a11y_bus();
    if (bus == nullptr) return std::nullopt;
    handle_pending_signals(bus);
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(desktop.get(), &error);
    if (failed(error)) return std::nullopt;
    int visited = 0;
    for (int i = 0; i < count; ++i) {
      Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
      if (failed(error) || !app) continue;
      if (pid) {
        const auto app_pid = atspi_accessible_get_process_id(app.get(), &error);
        if (failed(error) || static_cast<std::int64_t>(app_pid) != *pid) continue;
      }
      if (auto focused = find_focused(app.get(), 0, visited)) return describe(focused.get());
      if (visited > kMaxVisitedObjects) break;
    }
    return std::nullopt;
  }
};

std::optional<FocusedText> AtspiFocusedText::read(std::optional<std::int64_t> pid, std::stop_token stop) {
  auto& state = State::shared();
  return state.call([&state, pid] { return state.read(pid); }, std::move(stop));
}

}  // namespace orlix::platform::linux_desktop

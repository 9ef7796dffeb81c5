#include "platform/linux/clipboard_x11.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "orlix/core/error.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_event_thread.h"

// Xlib last: it defines macros (Status, Bool, None) that would rewrite our own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#undef Status
#undef Bool

namespace orlix::platform::linux_desktop {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNoTextMessage =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
// How long one answer of another application (a conversion, an INCR chunk) may take.
constexpr auto kAnswerTimeout = std::chrono::seconds(1);
// An INCR transfer to a requestor that stops reading is dropped after this long.
constexpr auto kTransferTimeout = std::chrono::seconds(5);
// How long the clipboard manager may take to fetch our contents when we go.
constexpr auto kHandOverTimeout = std::chrono::seconds(5);
constexpr std::size_t kIncrChunkBytes = 64 * 1024;

// The targets each kind is offered and looked for under, the preferred one first.
struct FormatTargets {
  ClipboardFormat format;
  std::vector<const char*> targets;
};
const FormatTargets kFormats[] = {
    {ClipboardFormat::Text, {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}},
    {ClipboardFormat::Html, {"text/html"}},
    {ClipboardFormat::Rtf, {"text/rtf", "application/rtf"}},
    {ClipboardFormat::Image, {"image/png"}},
    {ClipboardFormat::FileList, {"text/uri-list"}},
};

// UTF-8 to Latin-1 for the STRING target; characters outside Latin-1 become "?".
std::string utf8_to_latin1(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      out += code < 0x100 ? static_cast<char>(code) : '?';
      i += 2;
    } else {
      out += '?';
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

struct PropertyData {
  Atom type = 0;
  int format = 0;
  std::string bytes;                // for format 8 and 16
  std::vector<unsigned long> longs;  // for format 32
};

}  // namespace

struct X11Clipboard::State {
  std::unique_ptr<X11Connection> x;
  Window window = 0;
  int xfixes_event_base = 0;
  Atom clipboard = 0, targets = 0, timestamp = 0, incr = 0, multiple = 0, transfer_property = 0;
  Atom clipboard_manager = 0, save_targets = 0, save_property = 0;
  std::size_t incr_threshold = kIncrChunkBytes;

  // Owned by the clipboard thread.
  bool owned = false;
  Time owned_since = 0;
  SavedClipboard items;
  std::uint64_t changes = 0;
  struct Transfer {
    std::string bytes;
    std::size_t offset = 0;
    Atom type = 0;
    Clock::time_point started;
  };
  std::map<std::pair<Window, Atom>, Transfer> transfers;  // INCR sends in progress

  // Declared last: stopped and joined before the members its loop reads are destroyed.
  std::unique_ptr<X11EventThread> thread;

  template <class T>
  T call(std::function<T()> task) {
    return thread->call<T>(std::move(task));
  }

  Display* display() const { return x->display(); }

  // --- events ---

  void handle(XEvent& event) {
    if (event.type == xfixes_event_base + XFixesSelectionNotify) {
      auto* notify = reinterpret_cast<XFixesSelectionNotifyEvent*>(&event);
      if (notify->selection == clipboard) ++changes;
      return;
    }
    switch (event.type) {
      case SelectionRequest: answer(event.xselectionrequest); break;
      case SelectionClear:
        if (event.xselectionclear.selection == clipboard) {
          owned = false;
          items.clear();
        }
        break;
      case PropertyNotify:
        if (event.xproperty.state == PropertyDelete) continue_transfer(event.xproperty.window, event.xproperty.atom);
        break;
      default: break;
    }
  }

  void drain() {
    while (XPending(display()) > 0) {
      XEvent event;
      XNextEvent(display(), &event);
      handle(event);
    }
  }

  // Waits until `match` accepts an event (other events are handled meanwhile) or the deadline passes.
  std::optional<XEvent> wait_for(const std::function<bool(const XEvent&)>& match, Clock::time_point deadline) {
    const int fd = ConnectionNumber(display());
    for (;;) {
      while (XPending(display()) > 0) {
        XEvent event;
        XNextEvent(display(), &event);
        if (match(event)) return event;
        handle(event);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd fds[1] = {{fd, POLLIN, 0}};
      if (::poll(fds, 1, static_cast<int>(left)) < 0 && errno != EINTR) return std::nullopt;
    }
  }

  // --- serving our contents ---

  std::vector<Atom> offered_targets() const {
    std::vector<Atom> out{targets, timestamp};
    for (const auto& item : items) {
      for (const auto& f : kFormats) {
        if (f.format != item.format) continue;
        for (const char* name : f.targets) out.push_back(x->atom(name));
      }
    }
    return out;
  }

  // The bytes and type served for `target`, if our contents have it.
  std::optional<std::pair<Atom, std::string>> contents_for(Atom target) const {
    for (const auto& item : items) {
      for (const auto& f : kFormats) {
        if (f.format != item.format) continue;
        for (const char* name : f.targets) {
          if (x->atom(name) != target) continue;
          if (std::strcmp(name, "STRING") == 0) return std::pair{target, utf8_to_latin1(item.bytes)};
          return std::pair{target, item.bytes};
        }
      }
    }
    return std::nullopt;
  }

  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = 0;
    // Obsolete clients leave the property out: the target names it then.
    const Atom property = request.property != 0 ? request.property : request.target;
    x->begin_checked();
    if (owned && request.selection == clipboard && request.target != multiple) {
      if (request.target == targets) {
        const auto list = offered_targets();
        std::vector<long> values(list.begin(), list.end());
        XChangeProperty(display(), request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
        reply.xselection.property = property;
      } else if (request.target == timestamp) {
        const long value = static_cast<long>(owned_since);
        XChangeProperty(display(), request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        reply.xselection.property = property;
      } else if (auto contents = contents_for(request.target)) {
        send(request.requestor, property, contents->first, std::move(contents->second));
        reply.xselection.property = property;
      }
    }
    XSendEvent(display(), request.requestor, False, NoEventMask, &reply);
    x->end_checked();  // a requestor that has gone is no concern of ours
  }

  void send(Window requestor, Atom property, Atom type, std::string bytes) {
    if (bytes.size() <= incr_threshold) {
      XChangeProperty(display(), requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      return;
    }
    // Too large for one request: announce the size and hand it over a chunk per property deletion.
    XSelectInput(display(), requestor, PropertyChangeMask);
    const long size = static_cast<long>(bytes.size());
    XChangeProperty(display(), requestor, property, incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    transfers[{requestor, property}] = Transfer{std::move(bytes), 0, type, Clock::now()};
  }

  void continue_transfer(Window requestor, Atom property) {
    auto it = transfers.find({requestor, property});
    if (it == transfers.end()) return;
    auto& t = it->second;
    const std::size_t length = std::min(kIncrChunkBytes, t.bytes.size() - t.offset);
    x->begin_checked();
    XChangeProperty(display(), requestor, property, t.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.bytes.data() + t.offset), static_cast<int>(length));
    const bool gone = x->end_checked() > 0;
    t.offset += length;
    // The zero-length chunk that ends the transfer has been written: done.
    if (length == 0 || gone) {
      x->begin_checked();
      XSelectInput(display(), requestor, NoEventMask);
      x->end_checked();
      transfers.erase(it);
    }
  }

  void drop_stalled_transfers() {
    const auto now = Clock::now();
    std::erase_if(transfers, [&](const auto& entry) { return now - entry.second.started > kTransferTimeout; });
  }

  // --- taking the clipboard ---

  // A server timestamp: the time of a property change on our own window.
  Time server_time() {
    XChangeProperty(display(), window, transfer_property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    auto event = wait_for(
        [&](const XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == transfer_property;
        },
        Clock::now() + kAnswerTimeout);
    return event ? event->xproperty.time : CurrentTime;
  }

  // Takes the clipboard at `time`; false when the server refused (someone took it later than `time`).
  bool take(Time time, SavedClipboard contents) {
    XSetSelectionOwner(display(), clipboard, window, time);
    if (XGetSelectionOwner(display(), clipboard) != window) return false;
    owned = true;
    owned_since = time;
    items = std::move(contents);
    transfers.clear();
    XSync(display(), False);
    drain();  // counts our own change
    return true;
  }

  Result<ClipboardWrite> write(SavedClipboard contents) {
    if (!take(server_time(), std::move(contents))) {
      return error::Error::external_service("another application holds the clipboard");
    }
    return ClipboardWrite{changes};
  }

  Result<bool> write_if_unchanged(ClipboardWrite since, SavedClipboard contents) {
    XSync(display(), False);
    drain();
    if (!owned || changes != since.change) return false;
    return take(owned_since, std::move(contents));
  }

  // --- reading another owner's contents ---

  std::optional<PropertyData> read_property(Atom property) {
    PropertyData out;
    unsigned long items_count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), window, property, 0, 1L << 28, True, AnyPropertyType, &out.type, &out.format,
                           &items_count, &after, &data) != Success) {
      return std::nullopt;
    }
    if (data != nullptr) {
      if (out.format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.longs.assign(values, values + items_count);
      } else {
        out.bytes.assign(reinterpret_cast<const char*>(data), items_count * static_cast<unsigned long>(out.format / 8));
      }
      XFree(data);
    }
    return out;
  }

  // Asks the clipboard's owner for `target` and waits for the answer, in INCR chunks when it sends them.
  std::optional<PropertyData> convert(Atom target) {
    XDeleteProperty(display(), window, transfer_property);
    XConvertSelection(display(), clipboard, target, transfer_property, window, CurrentTime);
    auto notify = wait_for(
        [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.selection == clipboard;
        },
        Clock::now() + kAnswerTimeout);
    if (!notify || notify->xselection.property == 0) return std::nullopt;
    auto first = read_property(transfer_property);
    if (!first || first->type != incr) return first;

    PropertyData whole;
    for (;;) {
      auto chunk_ready = wait_for(
          [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window &&
                   e.xproperty.atom == transfer_property && e.xproperty.state == PropertyNewValue;
          },
          Clock::now() + kAnswerTimeout);
      if (!chunk_ready) return std::nullopt;
      auto chunk = read_property(transfer_property);
      if (!chunk) return std::nullopt;
      if (chunk->bytes.empty() && chunk->longs.empty()) return whole;
      whole.type = chunk->type;
      whole.format = chunk->format;
      whole.bytes += chunk->bytes;
    }
  }

  std::vector<Atom> offered_by_owner() {
    auto list = convert(targets);
    if (!list || list->format != 32) return {};
    return {list->longs.begin(), list->longs.end()};
  }

  std::optional<std::string> read_as(const char* target_name) {
    auto data = convert(x->atom(target_name));
    if (!data || data->format != 8) return std::nullopt;
    if (std::strcmp(target_name, "STRING") == 0) return latin1_to_utf8(data->bytes);
    return std::move(data->bytes);
  }

  Result<std::string> text() {
    if (owned) {
      for (const auto& item : items) {
        if (item.format == ClipboardFormat::Text) return item.bytes;
      }
      return error::Error::not_found(kNoTextMessage);
    }
    if (XGetSelectionOwner(display(), clipboard) == 0) return error::Error::not_found(kNoTextMessage);
    const auto offered = offered_by_owner();
    for (const char* name : kFormats[0].targets) {
      if (!offered.empty() && std::find(offered.begin(), offered.end(), x->atom(name)) == offered.end()) continue;
      if (auto value = read_as(name)) return std::move(*value);
    }
    return error::Error::not_found(kNoTextMessage);
  }

  SavedClipboard save() {
    if (owned) return items;
    if (XGetSelectionOwner(display(), clipboard) == 0) return {};
    const auto offered = offered_by_owner();
    SavedClipboard out;
    for (const auto& f : kFormats) {
      for (const char* name : f.targets) {
        if (std::find(offered.begin(), offered.end(), x->atom(name)) == offered.end()) continue;
        if (auto value = read_as(name)) {
          out.push_back({f.format, std::move(*value)});
          break;
        }
      }
    }
    return out;
  }

  // --- handing our contents over when we go ---

  // Asks the clipboard manager, when one runs, to keep our contents after we are gone, as the toolkits do at
  // exit: we list the targets on our window and convert CLIPBOARD_MANAGER to SAVE_TARGETS; the manager fetches
  // each of them from us (answered here meanwhile) and tells us it is done, then serves them itself.
  void hand_over_to_clipboard_manager() {
    if (XGetSelectionOwner(display(), clipboard_manager) == 0) return;
    std::vector<long> kept;
    for (const Atom target : offered_targets()) {
      if (target != targets && target != timestamp) kept.push_back(static_cast<long>(target));
    }
    if (kept.empty()) return;
    const Time now = server_time();
    x->begin_checked();
    XChangeProperty(display(), window, save_property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int>(kept.size()));
    XConvertSelection(display(), clipboard_manager, save_targets, save_property, window, now);
    if (x->end_checked() > 0) return;
    // Whatever the answer (or none in time), we go: a manager that refuses or hangs keeps nothing.
    wait_for(
        [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == window &&
                 e.xselection.selection == clipboard_manager;
        },
        Clock::now() + kHandOverTimeout);
  }

  // What the thread does once asked to stop: hand the contents to the clipboard manager, give the selection
  // back and remove the window.
  void release() {
    if (owned) hand_over_to_clipboard_manager();
    if (owned) XSetSelectionOwner(display(), clipboard, 0, owned_since);
    XDestroyWindow(display(), window);
    XSync(display(), False);
  }
};

Result<std::unique_ptr<X11Clipboard>> X11Clipboard::open(const std::string& display_name) {
  auto connection = X11Connection::open(display_name);
  if (!connection) return connection.error();
  auto state = std::make_unique<State>();
  state->x = std::move(*connection);
  Display* d = state->display();

  int error_base = 0;
  if (!XFixesQueryExtension(d, &state->xfixes_event_base, &error_base)) {
    return error::Error::service_unavailable("the X display has no XFIXES extension");
  }
  state->window = XCreateSimpleWindow(d, state->x->root(), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(d, state->window, PropertyChangeMask);
  state->clipboard = state->x->atom("CLIPBOARD");
  state->targets = state->x->atom("TARGETS");
  state->timestamp = state->x->atom("TIMESTAMP");
  state->incr = state->x->atom("INCR");
  state->multiple = state->x->atom("MULTIPLE");
  state->transfer_property = state->x->atom("ORLIX_CLIPBOARD_TRANSFER");
  state->clipboard_manager = state->x->atom("CLIPBOARD_MANAGER");
  state->save_targets = state->x->atom("SAVE_TARGETS");
  state->save_property = state->x->atom("ORLIX_CLIPBOARD_SAVE");
  XFixesSelectSelectionInput(d, state->window, state->clipboard,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  const long max_request = XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
  state->incr_threshold = std::min<std::size_t>(static_cast<std::size_t>(max_request) * 4 / 2, 256 * 1024);
  XSync(d, False);

  State* raw = state.get();
  auto thread = X11EventThread::start(ConnectionNumber(d), {
      .drain = [raw] {
        raw->drain();
        raw->drop_stalled_transfers();
      },
      // An unfinished incremental transfer is checked every second for a stalled reader.
      .poll_timeout_ms = [raw] { return raw->transfers.empty() ? -1 : 1000; },
      .on_stop = [raw] { raw->release(); },
  });
  if (!thread) return thread.error();
  state->thread = std::move(*thread);
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(state)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Clipboard::~X11Clipboard() { state_->thread->stop(); }

Result<std::string> X11Clipboard::text() {
  return state_->call<Result<std::string>>([this] { return state_->text(); });
}

SavedClipboard X11Clipboard::save() {
  return state_->call<SavedClipboard>([this] { return state_->save(); });
}

Result<ClipboardWrite> X11Clipboard::write(SavedClipboard items) {
  return state_->call<Result<ClipboardWrite>>(
      [this, items = std::move(items)]() mutable { return state_->write(std::move(items)); });
}

bool X11Clipboard::unchanged_since(ClipboardWrite write) {
  return state_->call<bool>([this, write] {
    XSync(state_->display(), False);
    state_->drain();
    return state_->owned && state_->changes == write.change;
  });
}

Result<bool> X11Clipboard::write_if_unchanged(ClipboardWrite since, SavedClipboard items) {
  return state_->call<Result<bool>>(
      [this, since, items = std::move(items)]() mutable { return state_->write_if_unchanged(since, std::move(items)); });
}

std::uint64_t X11Clipboard::change_count() {
  return state_->call<std::uint64_t>([this] {
    XSync(state_->display(), False);
    state_->drain();
    return state_->changes;
  });
}

}  // namespace orlix::platform::linux_desktop

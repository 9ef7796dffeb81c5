// The libatspi and libdbus functions the focused-text reader calls, defined here: each loads its library on its
// first call (once per process) and forwards to the library's own definition. When a library cannot be loaded
// they answer as on a bus that is not there (null objects, false, errors); the reader asks
// accessibility_library_problem() before it touches the bus, so it never relies on those answers.
#include "platform/linux/accessibility_libraries.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <cstdarg>

#include "orlix/core/forwarded_library.h"

namespace orlix::platform::linux_desktop {
namespace {

constexpr const char* kDbusLibraryFile = "libdbus-1.so.3";
constexpr const char* kAtspiLibraryFile = "libatspi.so.0";

// Every entry point used, as (member, name).
#define ORLIX_DBUS_ENTRY_POINTS(X)                                                   \
  X(error_init, dbus_error_init)                                                     \
  X(error_free, dbus_error_free)                                                     \
  X(connection_open_private, dbus_connection_open_private)                           \
  X(connection_close, dbus_connection_close)                                         \
  X(connection_unref, dbus_connection_unref)                                         \
  X(connection_read_write, dbus_connection_read_write)                               \
  X(connection_dispatch, dbus_connection_dispatch)                                   \
  X(connection_send_with_reply_and_block, dbus_connection_send_with_reply_and_block) \
  X(bus_register, dbus_bus_register)                                                 \
  X(message_new_method_call, dbus_message_new_method_call)                           \
  X(message_get_args_valist, dbus_message_get_args_valist)                           \
  X(message_unref, dbus_message_unref)

#define ORLIX_ATSPI_ENTRY_POINTS(X)                                                     \
  X(init, atspi_init)                                                                   \
  X(set_timeout, atspi_set_timeout)                                                     \
  X(set_main_context, atspi_set_main_context)                                           \
  X(get_a11y_bus, atspi_get_a11y_bus)                                                   \
  X(get_desktop, atspi_get_desktop)                                                     \
  X(accessible_get_child_count, atspi_accessible_get_child_count)                       \
  X(accessible_get_child_at_index, atspi_accessible_get_child_at_index)                 \
  X(accessible_get_parent, atspi_accessible_get_parent)                                 \
  X(accessible_get_process_id, atspi_accessible_get_process_id)                         \
  X(accessible_get_role, atspi_accessible_get_role)                                     \
  X(accessible_get_state_set, atspi_accessible_get_state_set)                           \
  X(accessible_get_document_iface, atspi_accessible_get_document_iface)                 \
  X(accessible_get_text_iface, atspi_accessible_get_text_iface)                         \
  X(document_get_document_attribute_value, atspi_document_get_document_attribute_value) \
  X(state_set_contains, atspi_state_set_contains)                                       \
  X(text_get_caret_offset, atspi_text_get_caret_offset)                                 \
  X(text_get_n_selections, atspi_text_get_n_selections)                                 \
  X(text_get_selection, atspi_text_get_selection)                                       \
  X(text_get_text, atspi_text_get_text)

ORLIX_LOADED_LIBRARY(DbusEntryPoints, loaded_dbus, kDbusLibraryFile, ORLIX_DBUS_ENTRY_POINTS)

ORLIX_LOADED_LIBRARY(AtspiEntryPoints, loaded_atspi, kAtspiLibraryFile, ORLIX_ATSPI_ENTRY_POINTS)

}  // namespace

std::optional<std::string> accessibility_library_problem() {
  if (auto problem = loaded_dbus().problem) return problem;
  return loaded_atspi().problem;
}

}  // namespace orlix::platform::linux_desktop

using orlix::forward;
using orlix::forward_or;
using orlix::platform::linux_desktop::AtspiEntryPoints;
using orlix::platform::linux_desktop::DbusEntryPoints;
using orlix::platform::linux_desktop::loaded_atspi;
using orlix::platform::linux_desktop::loaded_dbus;

ORLIX_BEGIN_FORWARDING_FUNCTIONS

void dbus_error_init(DBusError* error) { forward<&DbusEntryPoints::error_init>(loaded_dbus(), error); }
void dbus_error_free(DBusError* error) { forward<&DbusEntryPoints::error_free>(loaded_dbus(), error); }
DBusConnection* dbus_connection_open_private(const char* address, DBusError* error) {
  return forward_or<&DbusEntryPoints::connection_open_private>(loaded_dbus(), static_cast<DBusConnection*>(nullptr),
                                                               address, error);
}
void dbus_connection_close(DBusConnection* connection) {
  forward<&DbusEntryPoints::connection_close>(loaded_dbus(), connection);
}
void dbus_connection_unref(DBusConnection* connection) {
  forward<&DbusEntryPoints::connection_unref>(loaded_dbus(), connection);
}
dbus_bool_t dbus_connection_read_write(DBusConnection* connection, int timeout_milliseconds) {
  return forward_or<&DbusEntryPoints::connection_read_write>(loaded_dbus(), dbus_bool_t{FALSE}, connection,
                                                             timeout_milliseconds);
}
DBusDispatchStatus dbus_connection_dispatch(DBusConnection* connection) {
  return forward_or<&DbusEntryPoints::connection_dispatch>(loaded_dbus(), DBUS_DISPATCH_COMPLETE, connection);
}
DBusMessage* dbus_connection_send_with_reply_and_block(DBusConnection* connection, DBusMessage* message,
                                                       int timeout_milliseconds, DBusError* error) {
  return forward_or<&DbusEntryPoints::connection_send_with_reply_and_block>(
      loaded_dbus(), static_cast<DBusMessage*>(nullptr), connection, message, timeout_milliseconds, error);
}
dbus_bool_t dbus_bus_register(DBusConnection* connection, DBusError* error) {
  return forward_or<&DbusEntryPoints::bus_register>(loaded_dbus(), dbus_bool_t{FALSE}, connection, error);
}
DBusMessage* dbus_message_new_method_call(const char* bus_name, const char* path, const char* iface,
                                          const char* method) {
  return forward_or<&DbusEntryPoints::message_new_method_call>(loaded_dbus(), static_cast<DBusMessage*>(nullptr),
                                                               bus_name, path, iface, method);
}
// The values after `first_arg_type` are handed on as the library's own va_list form.
dbus_bool_t dbus_message_get_args(DBusMessage* message, DBusError* error, int first_arg_type, ...) {
  std::va_list args;
  va_start(args, first_arg_type);
  const dbus_bool_t result = forward_or<&DbusEntryPoints::message_get_args_valist>(
      loaded_dbus(), dbus_bool_t{FALSE}, message, error, first_arg_type, args);
  va_end(args);
  return result;
}
void dbus_message_unref(DBusMessage* message) { forward<&DbusEntryPoints::message_unref>(loaded_dbus(), message); }

int atspi_init() { return forward_or<&AtspiEntryPoints::init>(loaded_atspi(), -1); }
void atspi_set_timeout(gint val, gint startup_time) {
  forward<&AtspiEntryPoints::set_timeout>(loaded_atspi(), val, startup_time);
}
void atspi_set_main_context(GMainContext* cnx) { forward<&AtspiEntryPoints::set_main_context>(loaded_atspi(), cnx); }
DBusConnection* atspi_get_a11y_bus() {
  return forward_or<&AtspiEntryPoints::get_a11y_bus>(loaded_atspi(), static_cast<DBusConnection*>(nullptr));
}
AtspiAccessible* atspi_get_desktop(gint i) {
  return forward_or<&AtspiEntryPoints::get_desktop>(loaded_atspi(), static_cast<AtspiAccessible*>(nullptr), i);
}
gint atspi_accessible_get_child_count(AtspiAccessible* obj, GError** error) {
  return forward_or<&AtspiEntryPoints::accessible_get_child_count>(loaded_atspi(), gint{-1}, obj, error);
}
AtspiAccessible* atspi_accessible_get_child_at_index(AtspiAccessible* obj, gint child_index, GError** error) {
  return forward_or<&AtspiEntryPoints::accessible_get_child_at_index>(
      loaded_atspi(), static_cast<AtspiAccessible*>(nullptr), obj, child_index, error);
}
AtspiAccessible* atspi_accessible_get_parent(AtspiAccessible* obj, GError** error) {
  return forward_or<&AtspiEntryPoints::accessible_get_parent>(loaded_atspi(), static_cast<AtspiAccessible*>(nullptr),
                                                              obj, error);
}
guint atspi_accessible_get_process_id(AtspiAccessible* accessible, GError** error) {
  return forward_or<&AtspiEntryPoints::accessible_get_process_id>(loaded_atspi(), guint{0}, accessible, error);
}
AtspiRole atspi_accessible_get_role(AtspiAccessible* obj, GError** error) {
  return forward_or<&AtspiEntryPoints::accessible_get_role>(loaded_atspi(), ATSPI_ROLE_INVALID, obj, error);
}
AtspiStateSet* atspi_accessible_get_state_set(AtspiAccessible* obj) {
  return forward_or<&AtspiEntryPoints::accessible_get_state_set>(loaded_atspi(), static_cast<AtspiStateSet*>(nullptr),
                                                                 obj);
}
AtspiDocument* atspi_accessible_get_document_iface(AtspiAccessible* obj) {
  return forward_or<&AtspiEntryPoints::accessible_get_document_iface>(loaded_atspi(),
                                                                      static_cast<AtspiDocument*>(nullptr), obj);
}
AtspiText* atspi_accessible_get_text_iface(AtspiAccessible* obj) {
  return forward_or<&AtspiEntryPoints::accessible_get_text_iface>(loaded_atspi(), static_cast<AtspiText*>(nullptr),
                                                                  obj);
}
gchar* atspi_document_get_document_attribute_value(AtspiDocument* obj, gchar* attribute, GError** error) {
  return forward_or<&AtspiEntryPoints::document_get_document_attribute_value>(
      loaded_atspi(), static_cast<gchar*>(nullptr), obj, attribute, error);
}
gboolean atspi_state_set_contains(AtspiStateSet* set, AtspiStateType state) {
  return forward_or<&AtspiEntryPoints::state_set_contains>(loaded_atspi(), gboolean{FALSE}, set, state);
}
gint atspi_text_get_caret_offset(AtspiText* obj, GError** error) {
  return forward_or<&AtspiEntryPoints::text_get_caret_offset>(loaded_atspi(), gint{-1}, obj, error);
}
gint atspi_text_get_n_selections(AtspiText* obj, GError** error) {
  return forward_or<&AtspiEntryPoints::text_get_n_selections>(loaded_atspi(), gint{0}, obj, error);
}
AtspiRange* atspi_text_get_selection(AtspiText* obj, gint selection_num, GError** error) {
  return forward_or<&AtspiEntryPoints::text_get_selection>(loaded_atspi(), static_cast<AtspiRange*>(nullptr), obj,
                                                           selection_num, error);
}
gchar* atspi_text_get_text(AtspiText* obj, gint start_offset, gint end_offset, GError** error) {
  return forward_or<&AtspiEntryPoints::text_get_text>(loaded_atspi(), static_cast<gchar*>(nullptr), obj, start_offset,
                                                      end_offset, error);
}

ORLIX_END_FORWARDING_FUNCTIONS

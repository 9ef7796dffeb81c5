/*
 * Turns the menu model into a GTK menu bar and routes its activations. build() creates one widget
 * per item that has a counterpart here and attaches what its handler will need: a text id for
 * plain items, a StandardItem number for standard ones. Both handlers receive the same Context,
 * through which they reach the shell's callbacks and the main window. Later changes to label,
 * state or accelerator find their widget by id in items_, which holds plain items only.
 */
#include "shell/app_menu.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/accelerator.h"
#include "shell/menu_model.h"

namespace orlix::shell {

// The signal handlers hold this object's address, and GTK holds the address of main_window as a
// weak pointer. It therefore lives on the heap, must not be moved or replaced once build() has
// connected the items, and must outlive them.
struct AppMenu::Context {
  AppMenuActions actions;
  GtkWindow* main_window = nullptr;
  GtkAccelGroup* accel_group = nullptr;
  std::string version;
};

namespace {

// Under this key a plain item owns a copy of its id, freed together with the widget.
constexpr const char* kItemIdKey = "orlix-menu-id";
// Under this key a standard item stores its StandardItem value, packed as an integer into the
// pointer.
constexpr const char* kStandardKey = "orlix-standard-item";
// The key and modifiers of the accelerator an item carries, so that it can be replaced.
constexpr const char* kAccelKeyKey = "orlix-accel-key";
constexpr const char* kAccelModsKey = "orlix-accel-mods";

// The underscore in a label precedes its mnemonic letter: "Cu_t" shows as Cut and is picked with
// T.
struct StandardLook {
  StandardItem item;
  const char* label;        // GTK's own mnemonic label, translated through its catalogue
  const char* accelerator;  // empty: none
};

// The standard items this desktop has; the others are left out of the bar.
constexpr StandardLook kStandardLooks[] = {
    {StandardItem::About, "_About", ""},
    {StandardItem::Hide, "_Hide", ""},
    {StandardItem::Quit, "_Quit", "CommandOrControl+Q"},
    {StandardItem::CloseWindow, "_Close", "CommandOrControl+W"},
    {StandardItem::Undo, "_Undo", "CommandOrControl+Z"},
    {StandardItem::Redo, "_Redo", "CommandOrControl+Shift+Z"},
    {StandardItem::Cut, "Cu_t", "CommandOrControl+X"},
    {StandardItem::Copy, "_Copy", "CommandOrControl+C"},
    {StandardItem::Paste, "_Paste", "CommandOrControl+V"},
    {StandardItem::SelectAll, "Select _All", "CommandOrControl+A"},
};

// A null result is how build() learns that an item has no counterpart here and is to be left out.
const StandardLook* look_of(StandardItem item) {
  for (const auto& look : kStandardLooks) {
    if (look.item == item) return &look;
  }
  return nullptr;
}

// Parses twice: the platform parser reads the model's notation, such as "CommandOrControl+Q", and
// its GTK form is then split into key and modifiers. Returns false, with nothing added or stored,
// for empty text or when either step fails.
bool add_accelerator(GtkWidget* widget, GtkAccelGroup* group, std::string_view text) {
  if (text.empty()) return false;
  auto parsed = platform::parse_accelerator(text);
  if (!parsed) return false;
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(parsed->gtk_text().c_str(), &key, &mods);
  // GTK reports text it cannot parse as key 0.
  if (key == 0) return false;
  gtk_widget_add_accelerator(widget, "activate", group, key, mods, GTK_ACCEL_VISIBLE);
  // GTK removes an accelerator only by its exact key and modifiers, so remove_accelerator reads
  // this pair back from the widget.
  g_object_set_data(G_OBJECT(widget), kAccelKeyKey, GUINT_TO_POINTER(key));
  g_object_set_data(G_OBJECT(widget), kAccelModsKey, GUINT_TO_POINTER(static_cast<guint>(mods)));
  return true;
}

void remove_accelerator(GtkWidget* widget, GtkAccelGroup* group) {
  const guint key = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kAccelKeyKey));
  // Data that was never set reads as null, hence 0: the item carries no accelerator.
  if (key == 0) return;
  const auto mods = static_cast<GdkModifierType>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kAccelModsKey)));
  gtk_widget_remove_accelerator(widget, group, key, mods);
  // Clearing the key is enough, since the stored modifiers are read only when the key is not 0.
  g_object_set_data(G_OBJECT(widget), kAccelKeyKey, nullptr);
}

// Acts on whatever widget has the keyboard focus in the window; with no focus, or a focused widget
// of another kind, nothing happens.
void run_editing_command(GtkWindow* window, StandardItem item) {
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus == nullptr) return;
  if (WEBKIT_IS_WEB_VIEW(focus)) {
    const char* command = nullptr;
    switch (item) {
      case StandardItem::Undo: command = WEBKIT_EDITING_COMMAND_UNDO; break;
      case StandardItem::Redo: command = WEBKIT_EDITING_COMMAND_REDO; break;
      case StandardItem::Cut: command = WEBKIT_EDITING_COMMAND_CUT; break;
      case StandardItem::Copy: command = WEBKIT_EDITING_COMMAND_COPY; break;
      case StandardItem::Paste: command = WEBKIT_EDITING_COMMAND_PASTE; break;
      case StandardItem::SelectAll: command = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
      default: return;
    }
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), command);
    return;
  }
  // GtkEditable offers no undo or redo, so those two do nothing in a plain text field.
  if (GTK_IS_EDITABLE(focus)) {
    GtkEditable* editable = GTK_EDITABLE(focus);
    switch (item) {
      case StandardItem::Cut: gtk_editable_cut_clipboard(editable); break;
      case StandardItem::Copy: gtk_editable_copy_clipboard(editable); break;
      case StandardItem::Paste: gtk_editable_paste_clipboard(editable); break;
      // An end position of -1 means up to the end of the text.
      case StandardItem::SelectAll: gtk_editable_select_region(editable, 0, -1); break;
      default: break;
    }
  }
}

void on_plain_activated(GtkMenuItem* item, gpointer data) {
  auto* context = static_cast<AppMenu::Context*>(data);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  // The id passed on is the string owned by the widget, so a callback that keeps it beyond the
  // call must copy it.
  if (id != nullptr && context->actions.on_item) context->actions.on_item(id);
}

void on_standard_activated(GtkMenuItem* item, gpointer data) {
  auto* context = static_cast<AppMenu::Context*>(data);
  const auto standard = static_cast<StandardItem>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kStandardKey)));
  switch (standard) {
    case StandardItem::About:
      // Null once the window has been destroyed, through the weak pointer set in build().
      if (context->main_window == nullptr) break;
      gtk_show_about_dialog(context->main_window, "program-name", "Orlix", "version", context->version.c_str(),
                            nullptr);
      break;
    case StandardItem::Hide:
      if (context->actions.hide_main_window) context->actions.hide_main_window();
      break;
    case StandardItem::Quit:
      if (context->actions.quit) context->actions.quit();
      break;
    case StandardItem::CloseWindow:
      if (context->actions.close_window) context->actions.close_window();
      break;
    // The items of kStandardLooks not handled above are the six editing ones, from Undo to Select
    // All.
    default:
      if (context->main_window != nullptr) run_editing_command(context->main_window, standard);
      break;
  }
}

}  // namespace

Result<std::unique_ptr<AppMenu>> AppMenu::build(AppMenuActions actions, GtkWindow* main_window,
                                                std::string version) {
  if (main_window == nullptr) return error::Error::external_service("no main window for the menu bar");
  std::unique_ptr<AppMenu> menu(new AppMenu());
  // Created before any item, because its address is handed to every activate handler connected
  // below.
  menu->context_ = std::make_unique<Context>(Context{std::move(actions), main_window, nullptr, std::move(version)});
  menu->context_->accel_group = gtk_accel_group_new();
  gtk_window_add_accel_group(main_window, menu->context_->accel_group);
  // The window may be destroyed before the menu; the weak pointer then reads null.
  g_object_add_weak_pointer(G_OBJECT(main_window), reinterpret_cast<gpointer*>(&menu->context_->main_window));

  menu->menu_bar_ = gtk_menu_bar_new();
  // A new widget has a floating reference. Sinking it makes this object an owner, so the bar stays
  // valid until the destructor even if its container lets go of it.
  g_object_ref_sink(menu->menu_bar_);
  for (const Menu& model : app_menus()) {
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), menu->context_->accel_group);
    bool last_was_separator = true;  // no separator at the top or twice in a row once items are left out
    for (const MenuItem& item : model.items) {
      GtkWidget* widget = nullptr;
      switch (item.kind) {
        case MenuItem::Kind::Separator:
          // This continues the item loop, not the switch, so no widget is appended.
          if (last_was_separator) continue;
          widget = gtk_separator_menu_item_new();
          last_was_separator = true;
          break;
        case MenuItem::Kind::Plain:
          widget = gtk_menu_item_new_with_label(std::string(item.label).c_str());
          // The id is a string view, which need not end in a null character, so exactly its length
          // is copied.
          g_object_set_data_full(G_OBJECT(widget), kItemIdKey, g_strndup(item.id.data(), item.id.size()), g_free);
          g_signal_connect(widget, "activate", G_CALLBACK(on_plain_activated), menu->context_.get());
          add_accelerator(widget, menu->context_->accel_group, item.accelerator);
          // The map borrows the widget, which belongs to the submenu. If an id occurs twice, the
          // first widget stays registered.
          menu->items_.emplace(std::string(item.id), widget);
          last_was_separator = false;
          break;
        case MenuItem::Kind::Standard: {
          const StandardLook* look = look_of(item.standard);
          // Leaves last_was_separator untouched. For separator, left-out item, separator, the flag
          // is still true at the second separator, which is dropped as well.
          if (look == nullptr) continue;
          // Looks the label up in GTK's own translations; without one the English text comes back
          // unchanged.
          widget = gtk_menu_item_new_with_mnemonic(g_dgettext("gtk30", look->label));
          g_object_set_data(G_OBJECT(widget), kStandardKey, GINT_TO_POINTER(static_cast<int>(item.standard)));
          g_signal_connect(widget, "activate", G_CALLBACK(on_standard_activated), menu->context_.get());
          add_accelerator(widget, menu->context_->accel_group, look->accelerator);
          last_was_separator = false;
          break;
        }
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(submenu), widget);
    }
    GtkWidget* title = gtk_menu_item_new_with_label(std::string(model.title).c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu->menu_bar_), title);
  }
  gtk_widget_show_all(menu->menu_bar_);
  return menu;
}

AppMenu::~AppMenu() {
  // The items hold closures in the accelerator group: they go first, the group after them.
  if (menu_bar_ != nullptr) {
    gtk_widget_destroy(menu_bar_);
    g_object_unref(menu_bar_);
  }
  if (context_ != nullptr && context_->accel_group != nullptr) {
    // A window already gone has taken its link to the group with it, and the weak pointer has been
    // used up.
    if (context_->main_window != nullptr) {
      gtk_window_remove_accel_group(context_->main_window, context_->accel_group);
      // The registered address lies inside context_, which is freed right after this body; left in
      // place, GTK would write null into freed memory when the window goes.
      g_object_remove_weak_pointer(G_OBJECT(context_->main_window),
                                   reinterpret_cast<gpointer*>(&context_->main_window));
    }
    // Gives up the reference from gtk_accel_group_new; the window held one of its own.
    g_object_unref(context_->accel_group);
  }
}

GtkWidget* AppMenu::item(std::string_view id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

bool AppMenu::set_item_label(std::string_view id, std::string_view label) {
  GtkWidget* widget = item(id);
  if (widget == nullptr) return false;
  gtk_menu_item_set_label(GTK_MENU_ITEM(widget), std::string(label).c_str());
  return true;
}

// GTK also ignores the accelerator of an insensitive item, so disabling covers the keyboard as
// well as the mouse.
bool AppMenu::set_item_enabled(std::string_view id, bool enabled) {
  GtkWidget* widget = item(id);
  if (widget == nullptr) return false;
  gtk_widget_set_sensitive(widget, enabled);
  return true;
}

bool AppMenu::set_item_accelerator(std::string_view id, std::string_view accelerator) {
  GtkWidget* widget = item(id);
  if (widget == nullptr || !platform::parse_accelerator(accelerator)) return false;
  // Has to come first: adding overwrites the stored key and modifiers, after which the old pair
  // could no longer be named for removal.
  remove_accelerator(widget, context_->accel_group);
  return add_accelerator(widget, context_->accel_group, accelerator);
}

}  // namespace orlix::shell

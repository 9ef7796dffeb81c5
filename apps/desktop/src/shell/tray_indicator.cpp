/*
 * Draws a microphone icon, saves it as a PNG under the user's runtime folder and shows it through
 * an AppIndicator with a GTK menu made from tray_menu_items(). build() works in that order and
 * returns an error as soon as a step it checks fails. The menu's signals carry a raw pointer to
 * the heap-held TrayCallbacks, so choosing an item reaches the caller's functions without passing
 * through the TrayIndicator. The destructor takes the indicator down before the menu it shows.
 */
#include "shell/tray_indicator.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "shell/menu_model.h"
#include "shell/tray_labels.h"

namespace orlix::shell {
namespace {

constexpr int kIconSize = 32;
constexpr const char* kIconName = "orlix-tray";
constexpr const char* kItemIdKey = "orlix-menu-id";

// A monochrome microphone: a rounded capsule on a stand, opaque where drawn and clear elsewhere, so hosts
// that tint symbolic icons can recolour it for light and dark panels.
std::vector<guint8> icon_pixels() {
  // Four bytes per pixel (RGBA), all zero at first, so every pixel that put() does not touch stays
  // fully transparent.
  std::vector<guint8> rgba(kIconSize * kIconSize * 4, 0);
  auto put = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= kIconSize || y >= kIconSize) return;
    guint8* p = &rgba[(y * kIconSize + x) * 4];
    p[0] = p[1] = p[2] = 0xEE;
    p[3] = 0xFF;
  };
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      // Distances are measured from pixel centres. The middle, 16.0, lies between columns 15 and
      // 16, which get -0.5 and 0.5, so the drawing is symmetrical.
      const double dx = x + 0.5 - 16.0;
      // Capsule: x within 5 of the middle, y from 4 to 19 with round ends.
      const double cy = std::clamp(y + 0.5, 9.0, 14.0);
      // cy is the nearest point on the capsule's axis. In column 16, row 4 is 4.5 above it and is
      // drawn, while row 3 is 5.5 above it and stays clear.
      if (std::hypot(dx, y + 0.5 - cy) <= 5.0) put(x, y);
      // Cradle: a ring segment around the capsule's lower half.
      const double r = std::hypot(dx, y + 0.5 - 14.0);
      // In the middle columns the ring's lowest row is 23 (23.5 - 14 = 9.5), so the stand, which
      // starts at row 24, joins it without a gap.
      if (y + 0.5 >= 14.0 && r >= 8.0 && r <= 10.0) put(x, y);
      // Stand and base.
      if (std::abs(dx) <= 1.0 && y >= 24 && y <= 27) put(x, y);
      if (std::abs(dx) <= 6.0 && y >= 27 && y <= 28) put(x, y);
    }
  }
  return rgba;
}

Result<std::string> write_icon() {
  const std::filesystem::path folder = std::filesystem::path(g_get_user_runtime_dir()) / "orlix" / "tray";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return error::Error::external_service(fmt::format("cannot create {}: {}", folder.string(), ec.message()));
  const std::vector<guint8> pixels = icon_pixels();
  // The pixbuf borrows the pixel memory and gets no destroy function, so the vector must live
  // until the pixbuf is released below.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize,
                                               kIconSize * 4, nullptr, nullptr);
  GError* error = nullptr;
  const std::string file = (folder / (std::string(kIconName) + ".png")).string();
  const gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return error::Error::external_service(fmt::format("cannot write the tray icon {}: {}", file, message));
  }
  // The folder is returned, not the file: the indicator takes a search path and finds the icon in
  // it by name, so the PNG must be called kIconName.
  return folder.string();
}

void on_item_activated(GtkMenuItem* item, gpointer data) {
  auto* callbacks = static_cast<TrayCallbacks*>(data);
  // build() attaches the id to the widget; an item without one is ignored.
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  if (id != nullptr && callbacks->on_item) callbacks->on_item(id);
}

void on_quit_activated(GtkMenuItem*, gpointer data) {
  auto* callbacks = static_cast<TrayCallbacks*>(data);
  if (callbacks->quit) callbacks->quit();
}

}  // namespace

Result<std::unique_ptr<TrayIndicator>> TrayIndicator::build(TrayCallbacks callbacks) {
  auto folder = write_icon();
  if (!folder) return folder.error();

  std::unique_ptr<TrayIndicator> tray(new TrayIndicator());
  // On the heap the callbacks keep one address for the tray's whole life, which the signal
  // handlers rely on.
  tray->callbacks_ = std::make_unique<TrayCallbacks>(std::move(callbacks));
  tray->menu_ = gtk_menu_new();
  // A new widget has a floating reference; sinking it gives the tray its own, which the destructor
  // releases.
  g_object_ref_sink(tray->menu_);
  GtkWidget* open_item = nullptr;
  for (const MenuItem& item : tray_menu_items()) {
    GtkWidget* widget = nullptr;
    if (item.kind == MenuItem::Kind::Plain) {
      widget = gtk_menu_item_new_with_label(std::string(item.label).c_str());
      // The id is copied by length into a null-terminated string that belongs to the widget and is
      // freed with it.
      g_object_set_data_full(G_OBJECT(widget), kItemIdKey, g_strndup(item.id.data(), item.id.size()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(on_item_activated), tray->callbacks_.get());
      if (item.id == "tray-open") open_item = widget;
    } else if (item.kind == MenuItem::Kind::Standard && item.standard == StandardItem::Quit) {
      // The label comes from GTK's own translations, so Quit follows the user's language where GTK
      // has it.
      widget = gtk_menu_item_new_with_mnemonic(g_dgettext("gtk30", "_Quit"));
      g_signal_connect(widget, "activate", G_CALLBACK(on_quit_activated), tray->callbacks_.get());
    } else {
      continue;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), widget);
    gtk_widget_show(widget);
  }

  tray->indicator_ = app_indicator_new_with_path(std::string(kTrayId).c_str(), kIconName,
                                                 APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder->c_str());
  // Returning here destroys the half-built tray; the destructor copes with a null indicator and
  // still frees the menu.
  if (tray->indicator_ == nullptr) return error::Error::external_service("cannot create the tray indicator");
  app_indicator_set_title(tray->indicator_, std::string(kTrayTooltip).c_str());
  app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_));
  if (open_item != nullptr) app_indicator_set_secondary_activate_target(tray->indicator_, open_item);
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

TrayIndicator::~TrayIndicator() {
  if (indicator_ != nullptr) {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
  }
  if (menu_ != nullptr) {
    // callbacks_ is freed only after this body has run, so the pointer held by the menu items
    // stays valid while they are destroyed.
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

void TrayIndicator::set_tooltip(std::string_view text) {
  app_indicator_set_title(indicator_, std::string(text).c_str());
}

std::string TrayIndicator::id() const { return app_indicator_get_id(indicator_); }

std::string TrayIndicator::tooltip() const {
  // A std::string must not be built from null, so a missing title becomes empty text.
  const gchar* title = app_indicator_get_title(indicator_);
  return title != nullptr ? title : "";
}

}  // namespace orlix::shell

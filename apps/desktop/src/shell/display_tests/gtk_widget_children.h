// The children of a GTK container (a menu, a menu shell, a box), in their order.
#pragma once

#include <vector>

#include <gtk/gtk.h>

namespace orlix::shell::testing {

inline std::vector<GtkWidget*> children_of(GtkWidget* container) {
  std::vector<GtkWidget*> out;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* l = list; l != nullptr; l = l->next) out.push_back(GTK_WIDGET(l->data));
  g_list_free(list);
  return out;
}

}  // namespace orlix::shell::testing

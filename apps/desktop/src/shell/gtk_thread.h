// Hands work to the GTK thread (the thread running the default main context's loop). Every GTK and WebKit call
// must happen there; commands and events that finish on runtime threads come back through this.
//   run_on_gtk_thread([view] { webkit_web_view_evaluate_javascript(view, ...); });
// Safe from any thread. Called on the GTK thread itself, the work runs at once, before the call returns.
#pragma once

#include <functional>

namespace orlix::shell {

void run_on_gtk_thread(std::function<void()> work);

}  // namespace orlix::shell

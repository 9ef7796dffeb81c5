/*
 * Runs a single I/O context on a background thread: the first impl() call starts the thread, and
 * the destructor stops the context and joins it.
 */
#include "orlix/net/network_io_thread.h"

#include <exception>

#include "network_io_thread_impl.h"
#include "orlix/core/log.h"
#include "web_socket_log.h"

namespace orlix::net {

NetworkIoThread::NetworkIoThread() : impl_(std::make_unique<Impl>()) {}

NetworkIoThread::Impl& NetworkIoThread::impl() {
  std::call_once(impl_->started, [impl = impl_.get()] {
    impl->thread = std::thread([context = &impl->context] {
      // A handler that throws must not end the I/O of every other connection.
      for (;;) {
        try {
          context->run();
          // A normal return means the context was stopped or ran out of work, so the loop ends;
          // after an exception run() is entered again.
          return;
        } catch (const std::exception& e) {
          log::error(kWebSocketTarget, "Network I/O handler failed: {}", e.what());
        } catch (...) {
          log::error(kWebSocketTarget, "Network I/O handler failed with an unknown exception");
        }
      }
    });
  });
  return *impl_;
}

NetworkIoThread::~NetworkIoThread() {
  impl_->work.reset();
  impl_->context.stop();
  // Not joinable when impl() was never called.
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace orlix::net

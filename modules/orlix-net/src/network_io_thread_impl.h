// What NetworkIoThread holds: one I/O context, kept running by a work guard until the destructor, and its thread.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <mutex>
#include <thread>

#include "orlix/net/network_io_thread.h"

namespace orlix::net {

struct NetworkIoThread::Impl {
  boost::asio::io_context context{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work =
      boost::asio::make_work_guard(context);
  std::once_flag started;
  std::thread thread;  // runs `context`; started by the first impl()
};

}  // namespace orlix::net

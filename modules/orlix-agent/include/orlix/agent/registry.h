// The registry of agents and their tasks: two keyed tables, each behind its own read-write lock, and the next
// task number, which starts at 1. Created once with the application state; no operation fills it yet, so it
// offers only what the agent commands may show about it. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>

namespace orlix::agent {

class AgentRegistry {
 public:
  std::size_t agent_count() const {
    std::shared_lock lock(agents_mu_);
    return agents_.size();
  }
  std::size_t task_count() const {
    std::shared_lock lock(tasks_mu_);
    return tasks_.size();
  }
  std::uint64_t next_task_id() const { return next_task_id_; }

 private:
  mutable std::shared_mutex agents_mu_;
  std::map<std::string, std::string> agents_;  // agent id -> its kind; guarded by agents_mu_
  mutable std::shared_mutex tasks_mu_;
  std::map<std::uint64_t, std::string> tasks_;  // task id -> its agent id; guarded by tasks_mu_
  std::uint64_t next_task_id_ = 1;
};

}  // namespace orlix::agent

// The one-session slot of a live-transcription manager and the rules every start, take and abort follow.
// Starts are serialised by the startup lock; a take or abort moves the cancel generation, which makes a start
// still in progress give up, and the session sequence (LivePreview), which silences the taken session.
//   auto ticket = slot.begin_start();                 // fails when cancelled or a session is active
//   ... open the provider session, checking slot.is_current(*ticket) ...
//   slot.install(*ticket, [&] { return make_session(); });
//   if (auto taken = slot.take()) stop(std::move(taken->session), taken->preview);
// Lock order: startup lock, then the slot. The slot lock is held only for short steps, never across a provider
// call. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

#include "live_transcript/live_preview.h"
#include "orlix/core/error.h"
#include "orlix/core/result.h"

namespace orlix::live_transcript {

// The manager's own wording of the slot's failures (all of the audio kind).
struct LiveSlotTexts {
  std::string startup_cancelled;        // a take, abort or the manager's end overtook the start
  std::string already_active;           // a session was in the slot when the start began
  std::string became_active_in_startup;  // a session entered the slot while the start ran
};

// Holds the startup lock for one start, from begin_start() until it is destroyed.
class LiveStartTicket {
 public:
  std::uint64_t sequence() const { return sequence_; }
  std::uint64_t cancel_generation() const { return generation_; }
  // Requested once a take, an abort or the slot's end has overtaken this start.
  std::stop_token overtaken() const { return overtaken_.get_token(); }

 private:
  template <class Session>
  friend class LiveSessionSlot;
  LiveStartTicket(std::unique_lock<std::mutex> startup, std::uint64_t generation, std::uint64_t sequence,
                  std::stop_source overtaken)
      : startup_(std::move(startup)), generation_(generation), sequence_(sequence), overtaken_(std::move(overtaken)) {}
  std::unique_lock<std::mutex> startup_;
  std::uint64_t generation_;
  std::uint64_t sequence_;
  std::stop_source overtaken_;
};

template <class Session>
class LiveSessionSlot {
 public:
  struct Taken {
    Session session;
    std::string preview;  // the preview at the moment of the take
    std::uint64_t sequence;
  };

  explicit LiveSessionSlot(LiveSlotTexts texts) : texts_(std::move(texts)) {}
  // Cancels a start in progress and destroys the session in the slot when the slot is free to lock now.
  ~LiveSessionSlot() {
    cancel_generation_.fetch_add(1);
    overtake_start();
    preview_->next_sequence();
    std::unique_lock lock(mu_, std::try_to_lock);
    if (lock.owns_lock()) active_.reset();
  }
  LiveSessionSlot(const LiveSessionSlot&) = delete;
  LiveSessionSlot& operator=(const LiveSessionSlot&) = delete;

  // The first steps of a start: takes the startup lock (held by the ticket), fails with `startup_cancelled`
  // when a take or abort came meanwhile and with `already_active` when the slot is full, then takes the next
  // sequence number and clears the preview.
  Result<LiveStartTicket> begin_start() {
    const std::uint64_t generation = cancel_generation_.load();
    std::unique_lock startup(startup_mu_);
    std::stop_source overtaken;
    {
      // Published before the generation is checked again: a take that moves it later requests this source.
      std::lock_guard lock(start_mu_);
      start_overtaken_ = overtaken;
    }
    if (cancel_generation_.load() != generation) return error::Error::audio(texts_.startup_cancelled);
    {
      std::lock_guard lock(mu_);
      if (active_) return error::Error::audio(texts_.already_active);
    }
    const std::uint64_t sequence = preview_->next_sequence();
    preview_->clear();
    return LiveStartTicket(std::move(startup), generation, sequence, std::move(overtaken));
  }

  // True while no take, abort or newer start has overtaken the ticket's start.
  bool is_current(const LiveStartTicket& ticket) const {
    return preview_->is_current(ticket.sequence()) && cancel_generation_.load() == ticket.cancel_generation();
  }

  // The last step of a start: under the slot lock checks that the start is still current (`startup_cancelled`)
  // and the slot still empty (`became_active_in_startup`), then puts `make()` into the slot. `make` runs
  // only when both hold, under the slot lock, so it should only wrap the session and start its tasks.
  template <class Make>
  Status install(const LiveStartTicket& ticket, Make&& make) {
    std::lock_guard lock(mu_);
    if (!is_current(ticket)) return error::Error::audio(texts_.startup_cancelled);
    if (active_) return error::Error::audio(texts_.became_active_in_startup);
    active_.emplace(std::forward<Make>(make)(), ticket.sequence());
    return {};
  }

  // Cancels a start in progress, silences the active session, clears the preview and takes the session out of
  // the slot. Both counters move and the preview is cleared even when the slot was empty.
  std::optional<Taken> take() {
    cancel_generation_.fetch_add(1);
    overtake_start();
    std::unique_lock lock(mu_);
    std::string preview = preview_->supersede();
    std::optional<Occupant> occupant = std::exchange(active_, std::nullopt);
    lock.unlock();
    if (!occupant) return std::nullopt;
    return Taken{std::move(occupant->session), std::move(preview), occupant->sequence};
  }

  // Takes the session out of the slot only when it is the one started as `sequence`; changes neither counter
  // nor the preview.
  std::optional<Session> take_if_current(std::uint64_t sequence) {
    std::lock_guard lock(mu_);
    if (!active_ || active_->sequence != sequence) return std::nullopt;
    std::optional<Session> session(std::move(active_->session));
    active_.reset();
    return session;
  }

  // What `look` reads of the active session, under the slot lock and leaving it in the slot; nothing when the
  // slot is empty. `look` must not block.
  template <class Look>
  auto inspect_active(Look&& look) const -> std::optional<std::invoke_result_t<Look, const Session&>> {
    std::lock_guard lock(mu_);
    if (!active_) return std::nullopt;
    return std::forward<Look>(look)(std::as_const(active_->session));
  }

  bool has_active() const {
    std::lock_guard lock(mu_);
    return active_.has_value();
  }
  std::uint64_t cancel_generation() const { return cancel_generation_.load(); }
  const LiveSlotTexts& texts() const { return texts_; }
  // The preview and session sequence, shared with the sessions' tasks.
  const std::shared_ptr<LivePreview>& preview() const { return preview_; }

 private:
  struct Occupant {
    Occupant(Session s, std::uint64_t seq) : session(std::move(s)), sequence(seq) {}
    Session session;
    std::uint64_t sequence;
  };

  void overtake_start() {
    std::lock_guard lock(start_mu_);
    start_overtaken_.request_stop();
  }

  const LiveSlotTexts texts_;
  std::mutex startup_mu_;
  std::mutex start_mu_;                                   // guards start_overtaken_ only
  std::stop_source start_overtaken_{std::nostopstate};  // the latest start's; guarded by start_mu_
  mutable std::mutex mu_;
  std::optional<Occupant> active_;  // guarded by mu_
  std::atomic<std::uint64_t> cancel_generation_{0};
  std::shared_ptr<LivePreview> preview_ = std::make_shared<LivePreview>();
};

}  // namespace orlix::live_transcript

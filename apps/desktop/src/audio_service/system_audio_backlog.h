// System samples at the microphone's rate that wait for the next chunks. The computer's sound arrives at its
// own clock and in its own portions (whole resampler blocks, bursts from the sound server), so a chunk often
// gets more than its length and sometimes less; what it does not use waits here instead of being thrown
// away. The backlog is bounded: past the limit the oldest samples are dropped and counted, so a source that
// runs persistently faster than the microphone adds a bounded delay, not a growing one.
//   backlog.append(resampled, mic_rate + n);                  // one second beyond this chunk
//   if (backlog.size() >= n) system = backlog.take(n);
// Owned and used by the audio thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace orlix::audio_service {

class SystemAudioBacklog {
 public:
  // Appends `samples`, then drops the oldest samples beyond `limit` and counts them.
  void append(std::span<const float> samples, std::size_t limit);
  // The oldest min(n, size()) samples taken out, followed by zeros up to n.
  std::vector<float> take(std::size_t n);
  std::size_t size() const { return samples_.size(); }
  bool empty() const { return samples_.empty(); }
  // The samples dropped since the last call; resets the count.
  std::uint64_t take_dropped();
  // Forgets the waiting samples (not counted as dropped) and the count.
  void clear();

 private:
  std::deque<float> samples_;
  std::uint64_t dropped_ = 0;
};

}  // namespace orlix::audio_service

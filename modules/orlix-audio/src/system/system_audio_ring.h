// The two seconds of converted system-audio samples between the source's thread and the audio thread. The
// writer never looks at the reader: a reader that falls behind by a full ring loses the older samples and
// finds only the newest (write - read) mod capacity of them. The ring counts the samples it lost that way so
// the capture can report them. Not synchronised; SystemAudioShared holds the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orlix::audio::detail {

class SystemAudioRing {
 public:
  // `capacity` samples of silence; at least one.
  explicit SystemAudioRing(std::size_t capacity);

  void write(std::span<const float> samples);
  // At most `max` samples, oldest first, taken out of the ring.
  std::vector<float> read(std::size_t max);
  std::size_t available() const;
  std::size_t capacity() const { return data_.size(); }
  // Samples written since the last call that the reader can no longer get, because the writer came round
  // past them before they were read; resets the count.
  std::uint64_t take_overwritten();

 private:
  std::vector<float> data_;
  std::size_t write_index_ = 0;
  std::size_t read_index_ = 0;
  std::uint64_t overwritten_ = 0;
};

}  // namespace orlix::audio::detail

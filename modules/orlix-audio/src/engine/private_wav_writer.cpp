/*
 * Writes 16-bit samples to a newly created WAV file through a fixed buffer. Samples collect in
 * Impl until the buffer fills, and large spans bypass it. Call finish after the last write: it
 * flushes the remainder, rewrites the sizes in the file and closes it. Destroying the writer
 * without finish drops whatever is still buffered.
 */
#include "orlix/audio/engine/private_wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

#include "engine/wav_file_writer.h"
#include "orlix/audio/durable_io.h"
#include "orlix/audio/unique_fd.h"

namespace orlix::audio {

struct PrivateWavWriter::Impl {
  WavFileWriter file;
  std::array<std::int16_t, kBufferBytes / sizeof(std::int16_t)> buffer{};
  // Below buffer.size() between calls, because both write paths flush as soon as the buffer fills.
  // write_sample depends on this, since it stores before it checks.
  std::size_t buffered = 0;
  std::uint64_t samples = 0;

  Status flush() {
    if (buffered == 0) return ok();
    const auto ec = file.write_samples(std::span(buffer.data(), buffered));
    // Cleared before the error is examined: a failed write drops these samples instead of retrying
    // them, and the index stays within the buffer for the next call.
    buffered = 0;
    if (ec) return error::Error::io_message(os_error_text(ec));
    return ok();
  }
};

PrivateWavWriter::PrivateWavWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PrivateWavWriter::PrivateWavWriter(PrivateWavWriter&&) noexcept = default;
PrivateWavWriter& PrivateWavWriter::operator=(PrivateWavWriter&&) noexcept = default;
// A moved-from writer has a null impl_ and nothing to close.
PrivateWavWriter::~PrivateWavWriter() {
  if (impl_) {
    impl_->file.mark_finalized();  // an unfinished file is the caller's to delete; no size rewrite on the way out
    impl_->file.close();
  }
}

Result<PrivateWavWriter> PrivateWavWriter::create(const std::filesystem::path& path, WavFormat format) {
  UniqueFd fd;
  // O_EXCL makes an existing path fail here, so the unlink further down cannot remove a file that
  // was there before.
  fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return error::Error::io_message(os_error_text(last_os_error()));
  auto file = WavFileWriter::open(std::move(fd), format);
  if (!file) {
    ::unlink(path.c_str());  // this call created it
    return file.error();
  }
  return PrivateWavWriter(std::unique_ptr<Impl>(new Impl{.file = std::move(*file)}));
}

Status PrivateWavWriter::write_sample(std::int16_t sample) {
  impl_->buffer[impl_->buffered++] = sample;
  ++impl_->samples;
  if (impl_->buffered == impl_->buffer.size()) return impl_->flush();
  return ok();
}

Status PrivateWavWriter::write_samples(std::span<const std::int16_t> samples) {
  // A span at least as large as the buffer goes to the file directly (after what is buffered): copying it
  // through the buffer would only split it into more, smaller writes.
  if (samples.size() >= impl_->buffer.size()) {
    // The buffered samples came earlier in the recording, so they must reach the file before this
    // span.
    if (auto flushed = impl_->flush(); !flushed) return flushed;
    if (const auto ec = impl_->file.write_samples(samples)) return error::Error::io_message(os_error_text(ec));
    impl_->samples += samples.size();
    return ok();
  }
  while (!samples.empty()) {
    // With 3 slots free and 5 samples given, the first round copies 3 and flushes, and the second
    // leaves 2 buffered.
    const std::size_t n = std::min(samples.size(), impl_->buffer.size() - impl_->buffered);
    std::copy_n(samples.begin(), n, impl_->buffer.begin() + static_cast<std::ptrdiff_t>(impl_->buffered));
    impl_->buffered += n;
    impl_->samples += n;
    samples = samples.subspan(n);
    if (impl_->buffered == impl_->buffer.size()) {
      if (auto flushed = impl_->flush(); !flushed) return flushed;
    }
  }
  return ok();
}

Status PrivateWavWriter::finish() {
  if (auto flushed = impl_->flush(); !flushed) return flushed;
  auto sizes = impl_->file.rewrite_sizes();
  // The file is marked and closed even if rewriting the sizes failed; that failure is still
  // returned. After a failed flush, closing is left to the destructor.
  impl_->file.mark_finalized();
  impl_->file.close();
  return sizes;
}

// Includes samples still in the buffer, so the count can run ahead of what is in the file.
std::uint64_t PrivateWavWriter::samples_written() const { return impl_->samples; }

}  // namespace orlix::audio

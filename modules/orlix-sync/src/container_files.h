// The files of the audio container jobs: the input read through an 8 KiB buffer, and a new output file
// written through an 8 KiB buffer that can be synced to stable storage and then put in place by a rename.
// Not part of the module's interface. One thread at a time.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <system_error>

namespace orlix::sync {

inline constexpr std::size_t kContainerFileBufferBytes = 8192;

// An input file whose reads go through an 8 KiB buffer.
class BufferedInputFile {
 public:
  // False when the file cannot be opened for reading.
  bool open(const std::filesystem::path& path);
  std::istream& stream() { return in_; }

 private:
  std::array<char, kContainerFileBufferBytes> buffer_{};
  std::ifstream in_;
};

// A file created for these bytes alone: opening fails when anything already lies at its path.
class NewOutputFile {
 public:
  NewOutputFile();
  ~NewOutputFile();
  NewOutputFile(const NewOutputFile&) = delete;
  NewOutputFile& operator=(const NewOutputFile&) = delete;

  // Creates the file (permission bits 0666 before the umask).
  std::error_code create(const std::filesystem::path& path);
  // Writes go through the buffer; a failed write leaves the stream failed.
  std::ostream& stream() { return out_; }
  // Writes what the buffer holds; the error of the first failed write, if any.
  std::error_code flush();
  // Flushes, then pushes the file's data and metadata to stable storage (Linux's fsync reaches through the
  // drive's cache the way a full sync must).
  std::error_code full_sync();

 private:
  class FdBuffer : public std::streambuf {
   public:
    FdBuffer();
    void attach(int fd) { fd_ = fd; }
    std::error_code failure() const { return failure_; }

   protected:
    int_type overflow(int_type ch) override;
    int sync() override;

   private:
    bool write_pending();
    int fd_ = -1;
    std::error_code failure_;
    std::array<char, kContainerFileBufferBytes> buffer_{};
  };

  int fd_ = -1;
  FdBuffer buffer_;
  std::ostream out_;
};

// Renames `from` to `to`, replacing any file there, then syncs the folder so that the new entry lasts. A
// failed rename is returned; a failure to sync the folder is ignored, the file's own bytes being synced.
std::error_code rename_into_place(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace orlix::sync

// A scripted cloud engine: answers each transcribe() with the next scripted result (the last one repeats),
// reports the availability and languages it is given, and counts its calls. Safe from any thread.
//   auto cloud = std::make_shared<FakeCloudEngine>();
//   cloud->script({error::Error::network("down"), cloud_output("Bonjour")});
#pragma once

#include <deque>
#include <mutex>

#include "orlix/stt/hybrid/transcription_engine.h"

namespace orlix::stt::testing {

inline TranscriptionOutput cloud_output(std::string text) {
  TranscriptionOutput out;
  out.text = std::move(text);
  out.language = "en";
  out.from_cloud = true;
  out.confidence = 0.9f;
  return out;
}

class FakeCloudEngine final : public TranscriptionEngine {
 public:
  Result<TranscriptionOutput> transcribe(const std::filesystem::path&) override {
    std::lock_guard lock(mu_);
    ++transcribes_;
    if (script_.empty()) return cloud_output("cloud text");
    Result<TranscriptionOutput> next = script_.front();
    if (script_.size() > 1) script_.pop_front();
    return next;
  }
  bool is_available() override {
    std::lock_guard lock(mu_);
    ++availability_checks_;
    return available_;
  }
  std::vector<std::string> supported_languages() const override {
    std::lock_guard lock(mu_);
    return languages_;
  }

  void script(std::vector<Result<TranscriptionOutput>> results) {
    std::lock_guard lock(mu_);
    script_.assign(results.begin(), results.end());
  }
  void set_available(bool available) {
    std::lock_guard lock(mu_);
    available_ = available;
  }
  void set_languages(std::vector<std::string> languages) {
    std::lock_guard lock(mu_);
    languages_ = std::move(languages);
  }
  int transcribes() const {
    std::lock_guard lock(mu_);
    return transcribes_;
  }
  int availability_checks() const {
    std::lock_guard lock(mu_);
    return availability_checks_;
  }

 private:
  mutable std::mutex mu_;
  std::deque<Result<TranscriptionOutput>> script_;
  bool available_ = true;
  std::vector<std::string> languages_;
  int transcribes_ = 0;
  int availability_checks_ = 0;
};

}  // namespace orlix::stt::testing

// What sign-out needs of a live-transcription manager: ending the session it runs, if any, without waiting for
// its transcript. Aborting when no session runs succeeds and does nothing. Safe from any thread.
#pragma once

namespace orlix::contracts {

class LiveSessionAborter {
 public:
  virtual ~LiveSessionAborter() = default;
  virtual void abort_active() = 0;
};

}  // namespace orlix::contracts

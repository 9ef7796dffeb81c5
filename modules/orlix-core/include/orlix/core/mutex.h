// A mutex and its scoped lock with clang's thread-safety annotations, so that a clang build with
// -Wthread-safety checks that data marked ORLIX_GUARDED_BY(mu_) is only touched with mu_ held. Under other
// compilers the annotations vanish and these are plain std::mutex wrappers.
//   mutable Mutex mu_;
//   std::optional<Context> context_ ORLIX_GUARDED_BY(mu_);
//   void bind(Context c) { MutexLock lock(mu_); context_ = std::move(c); }
#pragma once

#include <mutex>

#if defined(__clang__)
#define ORLIX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ORLIX_THREAD_ANNOTATION(x)
#endif

#define ORLIX_CAPABILITY(x) ORLIX_THREAD_ANNOTATION(capability(x))
#define ORLIX_SCOPED_CAPABILITY ORLIX_THREAD_ANNOTATION(scoped_lockable)
#define ORLIX_GUARDED_BY(x) ORLIX_THREAD_ANNOTATION(guarded_by(x))
#define ORLIX_REQUIRES(...) ORLIX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ORLIX_EXCLUDES(...) ORLIX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ORLIX_ACQUIRE(...) ORLIX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ORLIX_RELEASE(...) ORLIX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace orlix {

class ORLIX_CAPABILITY("mutex") Mutex {
 public:
  void lock() ORLIX_ACQUIRE() { mu_.lock(); }
  void unlock() ORLIX_RELEASE() { mu_.unlock(); }

 private:
  std::mutex mu_;
};

class ORLIX_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ORLIX_ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  ~MutexLock() ORLIX_RELEASE() { mu_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mu_;
};

}  // namespace orlix

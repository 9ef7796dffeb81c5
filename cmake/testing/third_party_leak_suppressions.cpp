// A test binary holds one list of what the leak checker ignores, so every library the tests load that keeps
// memory of its own for good is named here, and nothing of ours is.
//
// - ONNX Runtime keeps one 14-byte allocation of its environment for good, even after the environment is released.
// - glib gives each thread that uses it (its slice allocator, the main-loop depth of a blocking D-Bus call from
//   the accessibility library) a block it never frees, by design; once such a thread has ended before the check
//   at exit, the block has no owner left and is reported. glib is built without frame pointers, so the checker's
//   usual unwinder sees only `calloc` and `g_malloc0` of such a block and can never say more of any allocation made
//   inside glib; those are ignored. Everything allocated by our own code (new, malloc) is still checked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libonnxruntime.so\n"
         "leak:g_malloc0\n";
}

// A test binary holds one list of what the leak checker ignores, so every library the tests load that keeps
// memory of its own for good is named here, by the function that allocates it, and nothing of ours is.
//
// - ONNX Runtime keeps one 14-byte allocation of its environment for good, even after the environment is released.
// - libatspi keeps its table of live accessible objects, and glib a per-thread main-loop depth for the accessibility
//   bus's blocking calls; when the process ends while the thread holding them is still winding down, the checker
//   no longer finds their owners and reports them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libonnxruntime.so\n"
         "leak:_atspi_get_live_refs\n"
         "leak:dbind_send_and_allow_reentry\n";
}

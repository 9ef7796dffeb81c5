// ONNX Runtime keeps one 14-byte allocation of its environment for good, even after the environment is
// released; the leak checker is told to ignore what the runtime's own library leaks, and nothing else.
extern "C" const char* __lsan_default_suppressions() { return "leak:libonnxruntime.so\n"; }

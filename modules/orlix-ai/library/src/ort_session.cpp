/*
 * Wraps ONNX Runtime's C interface in a session that opens a model file and runs it on integer
 * matrices to produce one float tensor. Everything goes through a function table and an
 * environment that are each set up once per process, on first use, with a failure remembered and
 * returned again. Status objects are turned into strings by take_message(), where an empty string
 * means success. open() must succeed before anything else is called on a session, as it is what
 * guarantees the table exists.
 */
#include "ort_session.h"

#include <onnxruntime_c_api.h>

#include <algorithm>
#include <fmt/format.h>
#include <mutex>
#include <thread>
#include <utility>

#include "orlix/ai/model_runner.h"
#include "ort_library.h"
#include "session_settings.h"

namespace orlix::ai::onnx {
namespace {

// The function table of the library, loaded by the first call.
const Expected<const OrtApi*, std::string>& runtime() {
  // The outcome is kept either way: after a failed load, later calls return the same reason
  // without trying the library again.
  static const auto loaded = load_ort_api(ort_library_file());
  return loaded;
}

// Only once runtime() succeeded: every session and value below exists only then.
const OrtApi* api() { return *runtime(); }

// Takes ownership of a failed call's status and returns its message ("" for success).
std::string take_message(OrtStatus* status) {
  // A null status is the C interface's success. The message is copied before the status that owns
  // it is released, and an empty one is replaced, because callers would read "" as success.
  if (status == nullptr) return {};
  std::string message = api()->GetErrorMessage(status);
  api()->ReleaseStatus(status);
  return message.empty() ? "unknown ONNX Runtime error" : message;
}

// ONNX Runtime allows one environment per process; it lives until the process ends.
Expected<OrtEnv*, std::string> environment() {
  static std::once_flag once;
  static OrtEnv* env = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    // Must come first: api() dereferences the table, and take_message() uses it as well.
    if (!runtime()) {
      failure = runtime().error();
      return;
    }
    failure = take_message(api()->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "orlix", &env));
    // Done once here, before any session can be created on the environment. If it fails, `failure`
    // is set and no session opens, even though the environment itself exists.
    if (failure.empty()) failure = take_message(share_cpu_arena(*api(), env));
  });
  if (!failure.empty()) return failure;
  return env;
}

// Releases a C object on every way out of a scope. It can still be copied, and a copy of a filled
// one would release the same pointer twice, so keep it in place once `ptr` is set.
template <class T, class Release>
struct Owned {
  T* ptr = nullptr;
  Release release;
  ~Owned() {
    if (ptr != nullptr) release(ptr);
  }
};

Expected<std::vector<std::string>, std::string> names(::OrtSession* session, bool inputs) {
  OrtAllocator* allocator = nullptr;
  if (auto m = take_message(api()->GetAllocatorWithDefaultOptions(&allocator)); !m.empty()) return m;
  std::size_t count = 0;
  auto status = inputs ? api()->SessionGetInputCount(session, &count) : api()->SessionGetOutputCount(session, &count);
  if (auto m = take_message(status); !m.empty()) return m;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    char* name = nullptr;
    status = inputs ? api()->SessionGetInputName(session, i, allocator, &name)
                    : api()->SessionGetOutputName(session, i, allocator, &name);
    if (auto m = take_message(status); !m.empty()) return m;
    // The name belongs to the allocator, so it is copied before being freed. The default allocator
    // itself is shared and must not be released.
    out.emplace_back(name);
    take_message(api()->AllocatorFree(allocator, name));
  }
  return out;
}

}  // namespace

// The first call loads the library, so this tests the real thing before a costly download.
std::optional<std::string> Session::runtime_error() {
  if (!runtime()) return runtime().error();
  return std::nullopt;
}

// hardware_concurrency() may return 0 when the count is unknown: 0 gives 1 thread, 2 gives 2 and
// 16 gives 4.
unsigned Session::compute_threads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

Expected<std::unique_ptr<Session>, std::string> Session::open(const std::filesystem::path& model_file) {
  // Also makes sure the function table is loaded, which the api() calls below need.
  auto env = environment();
  if (!env) return env.error();
  Owned<OrtSessionOptions, void (*)(OrtSessionOptions*)> options{nullptr, api()->ReleaseSessionOptions};
  if (auto m = take_message(api()->CreateSessionOptions(&options.ptr)); !m.empty()) return m;
  const int threads = static_cast<int>(compute_threads());
  if (auto m = take_message(apply_session_settings(*api(), options.ptr, threads)); !m.empty()) return m;
  // No execution provider is appended: the CPU provider is ONNX Runtime's default and only one here.
  ::OrtSession* raw = nullptr;
  if (auto m = take_message(api()->CreateSession(*env, model_file.c_str(), options.ptr, &raw)); !m.empty()) return m;
  // Takes ownership at once, so that a failure while reading the names still releases the raw
  // session.
  std::unique_ptr<Session> session(new Session(raw));
  auto inputs = names(raw, true);
  if (!inputs) return inputs.error();
  auto outputs = names(raw, false);
  if (!outputs) return outputs.error();
  session->input_names_ = std::move(*inputs);
  session->output_names_ = std::move(*outputs);
  return session;
}

Session::~Session() { api()->ReleaseSession(session_); }

bool Session::has_input(const std::string& name) const {
  return std::find(input_names_.begin(), input_names_.end(), name) != input_names_.end();
}

bool Session::has_output(const std::string& name) const {
  return std::find(output_names_.begin(), output_names_.end(), name) != output_names_.end();
}

Expected<FloatTensor, std::string> Session::run(const std::vector<NamedInput>& inputs, const std::string& output,
                                                std::stop_token stop) {
  Owned<OrtMemoryInfo, void (*)(OrtMemoryInfo*)> memory{nullptr, api()->ReleaseMemoryInfo};
  if (auto m = take_message(api()->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory.ptr));
      !m.empty()) {
    return m;
  }
  std::vector<Owned<OrtValue, void (*)(OrtValue*)>> values;
  // Needed for correctness, not only speed: growing the vector would copy filled Owned elements
  // and destroy the old ones, releasing tensors still in use.
  values.reserve(inputs.size());
  std::vector<const char*> input_names;
  std::vector<const OrtValue*> input_values;
  for (const auto& input : inputs) {
    // The C interface takes a non-const pointer. The tensor uses the matrix's memory without
    // copying it, so the caller's matrices must stay alive and unchanged until the run ends. The
    // size is passed in bytes: 2 rows of 7 columns are 14 values, 112 bytes.
    auto& matrix = const_cast<Int64Matrix&>(*input.matrix);
    const std::int64_t shape[2] = {matrix.rows, matrix.columns};
    values.push_back({nullptr, api()->ReleaseValue});
    if (auto m = take_message(api()->CreateTensorWithDataAsOrtValue(
            memory.ptr, matrix.values.data(), matrix.values.size() * sizeof(std::int64_t), shape, 2,
            ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, &values.back().ptr));
        !m.empty()) {
      return m;
    }
    input_names.push_back(input.name.c_str());
    input_values.push_back(values.back().ptr);
  }
  const char* output_names[] = {output.c_str()};
  // The terminate flag is ONNX Runtime's own way to end a run from another thread; the run checks it between
  // the graph's nodes.
  Owned<OrtRunOptions, void (*)(OrtRunOptions*)> run_options{nullptr, api()->ReleaseRunOptions};
  if (auto m = take_message(api()->CreateRunOptions(&run_options.ptr)); !m.empty()) return m;
  Owned<OrtValue, void (*)(OrtValue*)> result{nullptr, api()->ReleaseValue};
  {
    // If the stop was requested earlier, the callback runs right here and the flag is set before
    // the run starts. The inner scope ends the callback before `run_options` is released, and its
    // destructor waits for a call in progress on another thread.
    std::stop_callback terminate(stop,
                                 [&run_options] { take_message(api()->RunOptionsSetTerminate(run_options.ptr)); });
    if (auto m = take_message(api()->Run(session_, run_options.ptr, input_names.data(), input_values.data(),
                                         input_values.size(), output_names, 1, &result.ptr));
        !m.empty()) {
      // A terminated run comes back as an ordinary error, so the token decides which text is
      // returned. A run that finishes despite a late stop keeps its result.
      if (stop.stop_requested()) return std::string(kModelRunStoppedText);
      return m;
    }
  }
  Owned<OrtTensorTypeAndShapeInfo, void (*)(OrtTensorTypeAndShapeInfo*)> info{nullptr,
                                                                              api()->ReleaseTensorTypeAndShapeInfo};
  if (auto m = take_message(api()->GetTensorTypeAndShape(result.ptr, &info.ptr)); !m.empty()) return m;
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  if (auto m = take_message(api()->GetTensorElementType(info.ptr, &type)); !m.empty()) return m;
  // The data pointer is read as floats below, so any other element type, half precision included,
  // has to be refused here.
  if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    return fmt::format("element type {} is not float", static_cast<int>(type));
  }
  std::size_t rank = 0;
  if (auto m = take_message(api()->GetDimensionsCount(info.ptr, &rank)); !m.empty()) return m;
  FloatTensor tensor;
  tensor.shape.resize(rank);
  if (auto m = take_message(api()->GetDimensions(info.ptr, tensor.shape.data(), rank)); !m.empty()) return m;
  std::size_t count = 0;
  if (auto m = take_message(api()->GetTensorShapeElementCount(info.ptr, &count)); !m.empty()) return m;
  float* data = nullptr;
  if (auto m = take_message(api()->GetTensorMutableData(result.ptr, reinterpret_cast<void**>(&data))); !m.empty()) {
    return m;
  }
  // `data` points into the result value, so ownership moves to the tensor rather than ending with
  // this scope; exchange() leaves null behind, so `result` releases nothing. The span is valid
  // only while some copy of `owner` lives.
  tensor.owner = std::shared_ptr<::OrtValue>(std::exchange(result.ptr, nullptr), api()->ReleaseValue);
  tensor.values = std::span<const float>(data, count);
  return tensor;
}

}  // namespace orlix::ai::onnx

// One ONNX graph loaded in ONNX Runtime on the CPU provider, run with 64-bit integer matrices by input name and
// read back as 32-bit float tensors by output name. Runs one call at a time (its owner serialises). The runtime
// itself is loaded by the first call that needs it (ort_library.h).
//   auto session = Session::open("model.onnx");
//   auto out = (*session)->run({{"input_ids", ids}, {"attention_mask", mask}}, "last_hidden_state");
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "orlix/core/expected.h"

struct OrtSession;
struct OrtValue;

namespace orlix::ai::onnx {

// A row-major int64 matrix with `rows` rows of equal length.
struct Int64Matrix {
  std::vector<std::int64_t> values;
  std::int64_t rows = 0;
  std::int64_t columns = 0;
};

struct NamedInput {
  std::string name;
  const Int64Matrix* matrix = nullptr;
};

// A float tensor as ONNX Runtime returned it, read in place: `values` stays valid while the tensor (any copy
// of it) lives. A batch's hidden states are tens of megabytes, so they are not copied out.
struct FloatTensor {
  std::span<const float> values;
  std::vector<std::int64_t> shape;
  std::shared_ptr<::OrtValue> owner;  // releases the runtime's value
};

class Session {
 public:
  // Loads ONNX Runtime on the first call (open() does too); nothing once it is loaded, else why not (the same
  // on every call), e.g. "cannot load /x/libonnxruntime.so.1: {loader's reason}".
  static std::optional<std::string> runtime_error();
  // The threads a session computes on: the machine's cores, at most 4.
  static unsigned compute_threads();
  // Loads the graph; fails with runtime_error()'s text or with ONNX Runtime's message.
  static Expected<std::unique_ptr<Session>, std::string> open(const std::filesystem::path& model_file);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::vector<std::string>& input_names() const { return input_names_; }
  const std::vector<std::string>& output_names() const { return output_names_; }
  bool has_input(const std::string& name) const;
  bool has_output(const std::string& name) const;

  // Runs the graph and returns `output`. Fails with ONNX Runtime's message, or, when the output is not a float
  // tensor, with "element type {n} is not float". Once `stop` is requested, before or during the run, ONNX
  // Runtime gives the run up and it fails with kModelRunStoppedText.
  Expected<FloatTensor, std::string> run(const std::vector<NamedInput>& inputs, const std::string& output,
                                         std::stop_token stop);

 private:
  explicit Session(::OrtSession* session) : session_(session) {}

  ::OrtSession* session_;
  std::vector<std::string> input_names_;
  std::vector<std::string> output_names_;
};

}  // namespace orlix::ai::onnx

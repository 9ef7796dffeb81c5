/*
 * Starts from the library's defaults for greedy sampling and overrides them for one run, passing
 * the stop token to the abort check as an untyped pointer.
 */
#include "recognition_params.h"

#include <stop_token>

#include "recognition_threads.h"

namespace orlix::stt {

namespace {

bool stop_requested(void* stop) { return static_cast<const std::stop_token*>(stop)->stop_requested(); }

}  // namespace

whisper_full_params recognition_params(const WhisperLibrary& w, const RecognitionRequest& request) {
  whisper_full_params params = w.full_default_params(WHISPER_SAMPLING_GREEDY);
  params.n_threads = recognition_threads();
  params.greedy.best_of = 1;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  params.token_timestamps = request.token_timestamps;
  // Null stands for no prompt; otherwise the pointer borrows the request's string.
  params.initial_prompt = request.initial_prompt ? request.initial_prompt->c_str() : nullptr;
  params.language = request.language.c_str();
  params.suppress_blank = true;
  params.suppress_nst = true;
  params.abort_callback = &stop_requested;
  // The cast drops const only to fit the void pointer: stop_requested() just reads the token.
  params.abort_callback_user_data = const_cast<std::stop_token*>(&request.stop);
  return params;
}

}  // namespace orlix::stt

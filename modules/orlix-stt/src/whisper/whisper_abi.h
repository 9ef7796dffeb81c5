// The part of the speech-recognition library's C interface (libwhisper 1.8.3 and its libggml) that Orlix calls,
// declared here so that nothing of the library's own headers is needed to build. Only the functions called and
// the two parameter structs are declared; the structs are laid out exactly as the 1.8.3 shared library expects,
// which the static_asserts below pin (a different library version must fail to compile here, not corrupt the
// stack at run time). Fields Orlix never sets keep the values the library's default-params functions write.
// Included by the library target only; the rest of the code talks to WhisperRuntime.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct whisper_context;
struct whisper_state;

enum whisper_sampling_strategy : int {
  WHISPER_SAMPLING_GREEDY = 0,
  WHISPER_SAMPLING_BEAM_SEARCH = 1,
};

struct whisper_aheads {
  std::size_t n_heads;
  const void* heads;
};

struct whisper_context_params {
  bool use_gpu;
  bool flash_attn;
  int gpu_device;
  bool dtw_token_timestamps;
  int dtw_aheads_preset;
  int dtw_n_top;
  whisper_aheads dtw_aheads;
  std::size_t dtw_mem_size;
};

struct whisper_vad_params {
  float threshold;
  int min_speech_duration_ms;
  int min_silence_duration_ms;
  float max_speech_duration_s;
  int speech_pad_ms;
  float samples_overlap;
};

// The library calls it between the steps of a run; true asks the run to give up.
using whisper_abort_callback = bool (*)(void* user_data);

// Callbacks other than the abort callback are declared as plain pointers: Orlix sets none of them.
struct whisper_full_params {
  whisper_sampling_strategy strategy;
  int n_threads;
  int n_max_text_ctx;
  int offset_ms;
  int duration_ms;
  bool translate;
  bool no_context;
  bool no_timestamps;
  bool single_segment;
  bool print_special;
  bool print_progress;
  bool print_realtime;
  bool print_timestamps;
  bool token_timestamps;
  float thold_pt;
  float thold_ptsum;
  int max_len;
  bool split_on_word;
  int max_tokens;
  bool debug_mode;
  int audio_ctx;
  bool tdrz_enable;
  const char* suppress_regex;
  const char* initial_prompt;
  bool carry_initial_prompt;
  const std::int32_t* prompt_tokens;
  int prompt_n_tokens;
  const char* language;
  bool detect_language;
  bool suppress_blank;
  bool suppress_nst;
  float temperature;
  float max_initial_ts;
  float length_penalty;
  float temperature_inc;
  float entropy_thold;
  float logprob_thold;
  float no_speech_thold;
  struct {
    int best_of;
  } greedy;
  struct {
    int beam_size;
    float patience;
  } beam_search;
  void* new_segment_callback;
  void* new_segment_callback_user_data;
  void* progress_callback;
  void* progress_callback_user_data;
  void* encoder_begin_callback;
  void* encoder_begin_callback_user_data;
  whisper_abort_callback abort_callback;
  void* abort_callback_user_data;
  void* logits_filter_callback;
  void* logits_filter_callback_user_data;
  const void* grammar_rules;
  std::size_t n_grammar_rules;
  std::size_t i_start_rule;
  float grammar_penalty;
  bool vad;
  const char* vad_model_path;
  whisper_vad_params vad_params;
};

whisper_context_params whisper_context_default_params(void);
whisper_context* whisper_init_from_file_with_params_no_state(const char* path_model, whisper_context_params params);
whisper_state* whisper_init_state(whisper_context* ctx);
whisper_full_params whisper_full_default_params(whisper_sampling_strategy strategy);
int whisper_full_with_state(whisper_context* ctx, whisper_state* state, whisper_full_params params, const float* samples,
                            int n_samples);
int whisper_full_n_segments_from_state(whisper_state* state);
const char* whisper_full_get_segment_text_from_state(whisper_state* state, int i_segment);
std::int64_t whisper_full_get_segment_t0_from_state(whisper_state* state, int i_segment);
std::int64_t whisper_full_get_segment_t1_from_state(whisper_state* state, int i_segment);
int whisper_full_lang_id_from_state(whisper_state* state);
const char* whisper_lang_str(int id);
void whisper_free_state(whisper_state* state);
void whisper_free(whisper_context* ctx);

// libggml: the compute backends are separate shared objects that must be loaded before a model can be.
void ggml_backend_load_all_from_path(const char* dir_path);
std::size_t ggml_backend_dev_count(void);

}  // extern "C"

static_assert(sizeof(whisper_context_params) == 48, "whisper_context_params must match the 1.8.3 ABI");
static_assert(sizeof(whisper_full_params) == 304, "whisper_full_params must match the 1.8.3 ABI");
static_assert(offsetof(whisper_full_params, n_threads) == 4, "whisper_full_params must match the 1.8.3 ABI");
static_assert(offsetof(whisper_full_params, language) == 104, "whisper_full_params must match the 1.8.3 ABI");
static_assert(offsetof(whisper_full_params, greedy) == 144, "whisper_full_params must match the 1.8.3 ABI");
static_assert(offsetof(whisper_full_params, grammar_penalty) == 264, "whisper_full_params must match the 1.8.3 ABI");
static_assert(offsetof(whisper_full_params, vad_params) == 280, "whisper_full_params must match the 1.8.3 ABI");

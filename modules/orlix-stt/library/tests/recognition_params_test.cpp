// The parameters a run hands the library: checked against the library's own defaults, read through our layout.
#include "recognition_params.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string_view>

#include "thread_on_cores.h"
#include "recognition_threads.h"

namespace orlix::stt {
namespace {

TEST(RecognitionParams, TheRunComputesOnTheCoresItMayUseAndStopsWithItsRequest) {
  auto library = load_whisper_library(whisper_library_file());
  ASSERT_TRUE(library) << library.error();
  std::stop_source stop;
  const RecognitionRequest request{
      .initial_prompt = "Vocabulary: Orlix.", .language = "de", .token_timestamps = true, .stop = stop.get_token()};

  // A process held to one core computes on one thread: more would spin against each other on it.
  const auto on_one_core = testing::on_cores(1, [&] { return recognition_params(*library, request); });
  ASSERT_TRUE(on_one_core);
  EXPECT_EQ(on_one_core->n_threads, 1);
  const whisper_full_params params = recognition_params(*library, request);
  EXPECT_EQ(params.n_threads, recognition_threads());

  EXPECT_EQ(params.strategy, WHISPER_SAMPLING_GREEDY);
  EXPECT_EQ(params.greedy.best_of, 1);
  EXPECT_EQ(std::string_view(params.language), "de");
  EXPECT_EQ(std::string_view(params.initial_prompt), "Vocabulary: Orlix.");
  EXPECT_TRUE(params.token_timestamps);
  EXPECT_FALSE(params.print_progress || params.print_realtime || params.print_special || params.print_timestamps);

  const whisper_abort_callback aborts = params.abort_callback;
  ASSERT_NE(aborts, nullptr);
  EXPECT_FALSE(aborts(params.abort_callback_user_data));
  stop.request_stop();
  EXPECT_TRUE(aborts(params.abort_callback_user_data));
}

}  // namespace
}  // namespace orlix::stt

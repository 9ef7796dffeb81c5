// WAV to Ogg Opus: the upload preparation's encoder (mono downmix, resampling to 48 kHz, libopusenc at 64 kbit/s
// VBR in 20 ms frames, the encoder's VoIP application) against Debian's opusenc doing the same: the same bitrate,
// frame size and VBR, and the same application through opusenc's encoder-control option (its default, the
// general audio application, encodes speech about twice as fast, but is not the work the upload does). Ten
// minutes of speech (the spoken test sentence over and over, 16 kHz mono). Runs take turns; the figures are the
// wall time and the size of the file written.
//   bench-ogg-opus <speech wav> <work dir> [rounds]
#include <cstdio>
#include <filesystem>
#include <opus/opus_defines.h>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "child_process.h"
#include "cloud/cloud_upload_asset.h"
#include "synthetic_wav.h"

namespace {

using namespace orlix;

constexpr std::uint64_t kSeconds = 10 * 60;
constexpr std::uint32_t kRate = 16000;

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments<1>(argc, argv, "<speech wav>");
  if (!args) return 2;
  const auto& [speech] = args->leading;
  const std::filesystem::path input = std::filesystem::absolute(args->work_dir) / "ogg-opus" / "10min-speech-16k.wav";
  std::filesystem::create_directories(input.parent_path());
  if (!std::filesystem::exists(input)) {
    auto sound = bench::looped_recording(speech);
    if (!sound || !bench::write_synthetic_wav(input, {{.channels = 1, .sample_rate_hz = kRate}, kSeconds, *sound})) {
      return std::fprintf(stderr, "bench-ogg-opus: cannot write %s from %s\n", input.c_str(), speech.c_str()), 1;
    }
  }
  const std::filesystem::path dir = bench::fresh_folder(args->work_dir, "ogg-opus-runs");
  const auto env = bench::private_home_environment(dir);
  const std::string kbps = std::to_string(cloud::kOggOpusBitrate / 1000);
  const std::string voip_application =
      std::to_string(OPUS_SET_APPLICATION_REQUEST) + "=" + std::to_string(OPUS_APPLICATION_VOIP);

  std::vector<double> time[2], size[2];  // [0] project, [1] baseline
  const bool completed = bench::take_turns(args->rounds, [&](bool project_turn, int) {
    const auto out = dir / (project_turn ? "project.ogg" : "baseline.opus");
    const double start = bench::now_seconds();
    bool ok = false;
    if (project_turn) {
      const auto failed = cloud::encode_wav_to_ogg_opus(input, out);
      if (failed) std::fprintf(stderr, "bench-ogg-opus: %s\n", failed->to_string().c_str());
      ok = !failed;
    } else {
      ok = bench::run_to_end({"opusenc", "--quiet", "--bitrate", kbps, "--vbr", "--framesize", "20",
                              "--set-ctl-int", voip_application, input.string(), out.string()},
                             env, dir / "opusenc.out") == 0;
      if (!ok) std::fprintf(stderr, "bench-ogg-opus: opusenc failed; see %s\n", (dir / "opusenc.out").c_str());
    }
    const double elapsed = bench::now_seconds() - start;
    if (!ok) return false;
    const int side = project_turn ? 0 : 1;
    time[side].push_back(elapsed);
    size[side].push_back(static_cast<double>(std::filesystem::file_size(out)) / 1024.0);
    std::filesystem::remove(out);
    return true;
  });
  if (!completed) return 1;
  bench::print_comparison({.name = "WAV to Ogg Opus, 10 min speech: time", .unit = "s", .goal = "<= 1.0x"}, time[0],
                          time[1]);
  bench::print_comparison({.name = "WAV to Ogg Opus, 10 min speech: size", .unit = "KiB", .goal = "<= 1.05x"},
                          size[0], size[1]);
  return 0;
}

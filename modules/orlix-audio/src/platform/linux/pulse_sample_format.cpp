/*
 * Translates sample types in both directions through two switches that must stay mirror images:
 * the four pairs they share survive a round trip, and any other value gives nullopt.
 */
#include "platform/linux/pulse_sample_format.h"

namespace orlix::audio::pulse {

std::optional<pa_sample_format_t> to_pulse_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::I16: return PA_SAMPLE_S16NE;
    case SampleFormat::I32: return PA_SAMPLE_S32NE;
    case SampleFormat::U8: return PA_SAMPLE_U8;
    // Naming these instead of using a default lets a compiler warn when SampleFormat gains a
    // value.
    case SampleFormat::F64:
    case SampleFormat::U16:
    case SampleFormat::I8:
    case SampleFormat::I64:
    case SampleFormat::U32: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<SampleFormat> from_pulse_format(pa_sample_format_t format) {
  switch (format) {
    case PA_SAMPLE_FLOAT32NE: return SampleFormat::F32;
    case PA_SAMPLE_S16NE: return SampleFormat::I16;
    case PA_SAMPLE_S32NE: return SampleFormat::I32;
    case PA_SAMPLE_U8: return SampleFormat::U8;
    default: return std::nullopt;
  }
}

}  // namespace orlix::audio::pulse

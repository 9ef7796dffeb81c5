/*
 * Lays out the WAV header and does the size arithmetic that goes with it. The channel count alone
 * picks between the plain and the extensible layout, and the offset, RIFF size and length limit
 * derive from that choice, so a writer can patch a header later without parsing it. The
 * little-endian helpers work byte by byte and give the same file on any host.
 */
#include "orlix/audio/engine/wav_header.h"

#include "engine/wav_format_codes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orlix::audio {

namespace {

constexpr std::uint16_t kBitsPerSample = 16;
// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00aa00389b71 in its on-disk byte order.
constexpr std::uint8_t kSubtypePcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                          0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool extensible(std::uint16_t channels) { return channels > 2; }

void put_tag(std::uint8_t* at, const char (&tag)[5]) { std::memcpy(at, tag, 4); }

}  // namespace

void put_u16_le(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32_le(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t get_u16_le(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::uint32_t get_u32_le(const std::uint8_t* at) {
  // Each byte is widened before its shift; a top byte of 0x80 or more would not fit a signed int
  // after << 24.
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::size_t wav_header_bytes(std::uint16_t channels) {
  return extensible(channels) ? kExtensibleWavHeaderBytes : kPlainWavHeaderBytes;
}

// The data size is the header's last field, directly before the first sample.
std::size_t wav_data_size_offset(std::uint16_t channels) { return wav_header_bytes(channels) - 4; }

std::uint32_t wav_block_align(std::uint16_t channels) { return static_cast<std::uint32_t>(channels) * 2; }

std::uint32_t wav_riff_size(std::uint16_t channels, std::uint32_t data_bytes) {
  // RIFF does not count its own tag and size, 8 bytes: 1,000 data bytes behind a 44-byte header
  // give 1,036.
  return data_bytes + static_cast<std::uint32_t>(wav_header_bytes(channels) - 8);
}

std::uint32_t max_wav_data_bytes(std::uint16_t channels) {
  const std::uint32_t room =
      std::numeric_limits<std::uint32_t>::max() - static_cast<std::uint32_t>(wav_header_bytes(channels) - 8);
  // Zero channels would give a frame of 0 bytes and a division by zero below.
  const std::uint32_t frame = std::max<std::uint32_t>(1, wav_block_align(channels));
  // Rounded down to whole frames so that the RIFF size still fits 32 bits: stereo has room for
  // 4,294,967,259 bytes and gets 4,294,967,256.
  return room - room % frame;
}

std::vector<std::uint8_t> encode_wav_header(WavFormat format, std::uint32_t data_bytes) {
  const std::uint16_t channels = format.channels;
  std::vector<std::uint8_t> h(wav_header_bytes(channels), 0);
  std::uint8_t* p = h.data();
  put_tag(p, "RIFF");
  put_u32_le(p + 4, wav_riff_size(channels, data_bytes));
  put_tag(p + 8, "WAVE");
  put_tag(p + 12, "fmt ");
  const std::uint32_t block_align = wav_block_align(channels);
  // 40 is the 16 plain bytes, the 2-byte extension size and the 22 bytes of extension.
  put_u32_le(p + 16, extensible(channels) ? 40 : 16);
  put_u16_le(p + 20, extensible(channels) ? kWavFormatExtensible : kWavFormatPcm);
  put_u16_le(p + 22, channels);
  put_u32_le(p + 24, format.sample_rate_hz);
  // Bytes per second: 48,000 Hz stereo gives 48,000 * 4 = 192,000.
  put_u32_le(p + 28, format.sample_rate_hz * block_align);
  put_u16_le(p + 32, static_cast<std::uint16_t>(block_align));
  put_u16_le(p + 34, kBitsPerSample);
  std::uint8_t* data = p + 36;
  if (extensible(channels)) {
    put_u16_le(p + 36, 22);  // extension size
    put_u16_le(p + 38, kBitsPerSample);  // valid bits
    // One speaker bit per channel from the lowest up, so 6 channels give 0x3F; beyond 18 channels
    // the mask stays at 18 bits.
    const unsigned mask_bits = std::min<unsigned>(channels, 18);
    put_u32_le(p + 40, mask_bits >= 32 ? 0xFFFFFFFFu : ((1u << mask_bits) - 1));
    std::memcpy(p + 44, kSubtypePcm, sizeof kSubtypePcm);
    data = p + 60;
  }
  put_tag(data, "data");
  put_u32_le(data + 4, data_bytes);
  return h;
}

}  // namespace orlix::audio

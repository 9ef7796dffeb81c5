// Eight 16-bit samples at a time in the compiler's portable vector types (SSE2 on x86-64), for the capture
// callback's per-sample loops. These loops must give the very bits of their one-sample-at-a-time form, so
// every lane does the IEEE operation the scalar code would, and a sum takes the lanes one by one in sample
// order (add_in_order), never regrouped: floating-point addition is not associative.
//   for (; i + kLanes <= n; i += kLanes) add_in_order(sum, low_f32(load(p + i)) / 32767.0f);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlix::audio::lanes {

inline constexpr std::size_t kLanes = 8;

using I16x8 = std::int16_t __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));
using F64x2 = double __attribute__((vector_size(16)));

// Unaligned: sample buffers carry no alignment promise.
inline I16x8 load(const std::int16_t* p) {
  I16x8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store(std::int16_t* p, I16x8 v) { std::memcpy(p, &v, sizeof v); }

inline F32x4 load_f32(const void* p) {
  F32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Samples 0-3 and 4-7, sign-extended (each pairs with itself, then shifts down) and converted exactly.
inline F32x4 low_f32(I16x8 v) {
  return __builtin_convertvector(reinterpret_cast<I32x4>(__builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3)) >> 16,
                                 F32x4);
}
inline F32x4 high_f32(I16x8 v) {
  return __builtin_convertvector(reinterpret_cast<I32x4>(__builtin_shufflevector(v, v, 4, 4, 5, 5, 6, 6, 7, 7)) >> 16,
                                 F32x4);
}

// Lanes 0-1 and 2-3 as doubles, exactly.
inline F64x2 low_f64(F32x4 v) {
#if defined(__SSE2__)
  return _mm_cvtps_pd(v);
#else
  return F64x2{v[0], v[1]};
#endif
}
inline F64x2 high_f64(F32x4 v) {
#if defined(__SSE2__)
  return _mm_cvtps_pd(_mm_movehl_ps(v, v));
#else
  return F64x2{v[2], v[3]};
#endif
}

// Each lane limited to [-1, 1], a NaN left as it is: `x < -1 ? -1 : x`, then `x > 1 ? 1 : x`.
inline F32x4 clamp_unit(F32x4 x) {
  const F32x4 low = {-1.0f, -1.0f, -1.0f, -1.0f};
  const F32x4 high = {1.0f, 1.0f, 1.0f, 1.0f};
#if defined(__SSE2__)
  // maxps and minps return their second operand when the comparison fails, as the ternaries do.
  return _mm_min_ps(high, _mm_max_ps(low, x));
#else
  x = x < low ? low : x;
  return x > high ? high : x;
#endif
}

// Values already within the 16-bit range, four and four, in order.
inline I16x8 narrow(I32x4 low, I32x4 high) {
#if defined(__SSE2__)
  return reinterpret_cast<I16x8>(_mm_packs_epi32(reinterpret_cast<__m128i>(low), reinterpret_cast<__m128i>(high)));
#else
  return __builtin_shufflevector(reinterpret_cast<I16x8>(low), reinterpret_cast<I16x8>(high), 0, 2, 4, 6, 8, 10, 12,
                                 14);
#endif
}

template <class Sum, class Vector>
inline void add_in_order(Sum& sum, Vector v) {
  for (std::size_t i = 0; i < sizeof v / sizeof v[0]; ++i) sum += v[i];
}

}  // namespace orlix::audio::lanes

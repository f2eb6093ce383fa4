// The codec's kernels come in kinds: the plain code, which is the reference, and code for the processor's
// vector unit (SSE2, where the build may use it, and AVX2 where the processor has it too), which gives the
// same samples, pixels and bytes.

#pragma once

namespace truv::jpeg {

// Off, the decoder runs the plain code alone, so that the two can be compared.
inline bool g_vector_kernels = true;

// GCC keeps the stack of a 64-bit Windows program aligned to 16 bytes only, which AVX registers that it
// spills there outgrow.
#if defined(__x86_64__) && !defined(_WIN32)
#define TRUV_JPEG_AVX2 1

// Whether the processor and the system run AVX2.
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
#define TRUV_JPEG_AVX2 0
#endif

}  // namespace truv::jpeg

// The codec's kernels come in kinds: the plain code, which is the reference, and code for the processor's
// vector unit (SSE2, where the build may use it, and AVX2 where the processor has it too), which gives the
// same samples, pixels and bytes.

#pragma once

#include <type_traits>

namespace truv::jpeg {

// The plain code, or vector kernels of one instruction set with those below it for what is left over.
enum class Kernels { kPlain, kSse2, kAvx2 };

// The widest kernels that the encoder and the decoder take, where the build and the processor have them; a
// narrower choice lets the kinds be compared.
inline Kernels g_widest_kernels = Kernels::kAvx2;

// A 64-bit Windows stack is aligned to 16 bytes only, but GCC spills AVX registers there with unaligned
// moves, and the build has the assembler make any aligned move left unaligned; a 32-bit build aligns its
// stack in each function to what that function keeps there.
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define TRUV_JPEG_AVX2 1

// Whether the processor and the system run AVX2.
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
#define TRUV_JPEG_AVX2 0
#endif

// A 32-bit Windows caller aligns the stack to 4 bytes only, and a function that keeps a 128-bit value there,
// or only in a register across a call, realigns it and gives up a register, which the Huffman decoding
// misses. So the 32-bit builds compile the decoder for the 16 bytes of the other x86 systems, and the
// functions by which the rest of the library enters it are marked to make those 16 bytes.
#ifdef __i386__
#define TRUV_ALIGNS_STACK [[gnu::force_align_arg_pointer]]
#else
#define TRUV_ALIGNS_STACK
#endif

// Whether the kernels of an instruction set are to run.
inline bool UseSse2() { return g_widest_kernels != Kernels::kPlain; }
#if TRUV_JPEG_AVX2
inline bool UseAvx2() { return g_widest_kernels == Kernels::kAvx2 && HasAvx2(); }
#endif

template <Kernels kKind>
using KernelsOf = std::integral_constant<Kernels, kKind>;

// Calls `run(KernelsOf<kind>{})` for the kernels that are to run, so that code built for each kind
// chooses once.
template <class Run>
inline decltype(auto) WithKernels(Run run) {
#if TRUV_JPEG_AVX2
  if (UseAvx2()) return run(KernelsOf<Kernels::kAvx2>{});
#endif
#ifdef __SSE2__
  if (UseSse2()) return run(KernelsOf<Kernels::kSse2>{});
#endif
  return run(KernelsOf<Kernels::kPlain>{});
}

}  // namespace truv::jpeg

// The decoder's kernels come in two kinds: the plain code, which is the reference, and code for the
// processor's vector unit (SSE2, where the build may use it), which gives the same samples and pixels.

#pragma once

namespace truv::jpeg {

// Off, the decoder runs the plain code alone, so that the two can be compared.
inline bool g_vector_kernels = true;

}  // namespace truv::jpeg

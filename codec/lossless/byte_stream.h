// The caller's buffer and callback, through which every byte of a lossless stream travels.

#pragma once

#include <truv.h>

#include <cstdint>

namespace truv::lossless {

struct ByteStream {
  int(WINAPI* transfer)(void* buffer, UINT count, void* user);  // empties or fills the buffer
  void* user;
  uint8_t* buffer;
  uint32_t size;
  uint32_t position;  // a reader starts at `size`, with nothing to take
};

inline void Transfer(ByteStream& stream, uint32_t count) {
  stream.transfer(stream.buffer, count, stream.user);
  stream.position = 0;
}

inline void LosslessPutByte(ByteStream& out, uint8_t byte) {
  if (out.position == out.size) Transfer(out, out.size);
  out.buffer[out.position++] = byte;
}

inline uint8_t LosslessGetByte(ByteStream& in) {
  if (in.position == in.size) Transfer(in, in.size);
  return in.buffer[in.position++];
}

}  // namespace truv::lossless

// Global memory blocks, as packed DIBs come in.

#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/pictures.h"

namespace truv::test {

inline HGLOBAL MakeBlock(const Bytes& bytes) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::ranges::copy(bytes, static_cast<uint8_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  return block;
}

// Frees the block.
inline Bytes TakeBlock(HGLOBAL block) {
  const auto* start = static_cast<uint8_t*>(GlobalLock(block));
  const Bytes bytes(start, start + GlobalSize(block));
  EXPECT_FALSE(GlobalUnlock(block)) << "it was left locked";
  GlobalFree(block);
  return bytes;
}

}  // namespace truv::test

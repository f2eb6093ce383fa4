// Small sound files for the fuzzer to start from.

#pragma once

#include "tests/support/harness.h"

namespace truv::fuzz {

using Seeds = std::vector<test::Bytes>;

inline constexpr int kSeedWidth = 37;
inline constexpr int kSeedHeight = 21;

// A way of saving, at each of some depths.
struct Variant {
  int format;
  std::vector<int> depths = {1};
  int quality = 0;
  int pages = 1;
};

Seeds SavedSeeds(const std::vector<Variant>& variants);
Seeds StampSeeds();
Seeds CommentSeeds();
Seeds LosslessSeeds();
Seeds DibSeeds();

// Adds a page to the file called kDummyName.
int AppendPage(int format, int bpp);

}  // namespace truv::fuzz

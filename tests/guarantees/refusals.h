// Tables of calls that are to be refused.

#pragma once

#include <cstdint>
#include <initializer_list>

#include "tests/support/pictures.h"

// Makes a call, and notes it with its result.
#define CALL(...) \
  Call { #__VA_ARGS__, (intptr_t)(__VA_ARGS__) }

namespace truv::test {

struct Call {
  const char* text;
  intptr_t result;
};

// A function that returns a handle or a BOOL fails with 0.
inline void ExpectResult(intptr_t expected, std::initializer_list<Call> calls) {
  for (const Call& call : calls) EXPECT_EQ(call.result, expected) << call.text;
}

// Calls `check(b)` with NULL, a zeroed record, one that is only described and one that has been freed.
inline void ForEachMissingBitmap(const std::function<void(BitmapHandle* b)>& check) {
  Bitmap zeroed, described, freed = RandomBitmap(8, 8, {8});
  TR_InitBitmap(&described, 8, 8, 24);
  TR_FreeBitmap(&freed);
  const std::pair<const char*, BitmapHandle*> cases[] = {
      {"NULL", nullptr}, {"zeroed", &zeroed}, {"described", &described}, {"freed", &freed}};
  for (const auto& [name, bitmap] : cases) {
    SCOPED_TRACE(name);
    check(bitmap);
  }
}

}  // namespace truv::test

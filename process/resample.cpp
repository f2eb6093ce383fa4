// Resampling. On each axis the longer side is cut into as many groups as the shorter has pixels; a group is
// averaged into one pixel, or one pixel is ramped across it towards the next.

#include <functional>

#include "kernel/resize.h"
#include "process/mean.h"
#include "process/working_rows.h"

namespace truv {
namespace {

// The size of the next group, which is `whole` or one more.
int NextGroup(NearestWalk& walk) {
  const int start = walk.position;
  Advance(walk);
  return walk.position - start;
}

// ---- Along a row ----

template <int Channels, class Sum>
void ShrinkRow(const uint8_t* in, uint8_t* __restrict out, int from_width, int to_width) {
  // Groups have `whole` or `whole` + 1 pixels, so two divisors serve the entire row and `group -
  // walk.whole` picks between them. Ten pixels shrunk to four make two groups of 2 and two of 3.
  NearestWalk walk = WalkAcross(from_width, to_width);
  const MeanDivisor divisors[] = {MeanDivisor(walk.whole), MeanDivisor(walk.whole + 1u)};
  for (int x = 0; x < to_width; ++x) {
    const int group = NextGroup(walk);
    Sum sums[Channels] = {};
    for (int i = 0; i < group; ++i) {
      for (Sum& sum : sums) sum += *in++;
    }
    for (const Sum sum : sums) *out++ = MeanOf(sum, divisors[group - walk.whole]);
  }
}

// Each group starts at the exact source value and climbs by whole steps. From 10 towards 50 in a
// group of 4 the step is 10, which gives 10, 20, 30, 40; the next group then starts at 50 itself.
template <int Channels>
void EnlargeRow(const uint8_t* in, uint8_t* __restrict out, int from_width, int to_width) {
  NearestWalk walk = WalkAcross(to_width, from_width);
  for (int x = 0; x < from_width; ++x, in += Channels) {
    const int group = NextGroup(walk);
    // The last pixel has no neighbour and stands in for it, so its steps are 0, its group is flat,
    // and nothing is read past the row.
    const uint8_t* next = x + 1 < from_width ? in + Channels : in;
    int steps[Channels];
    // The division truncates towards zero, so a ramp never passes the next pixel; a difference
    // smaller than the group gives no ramp at all.
    for (int c = 0; c < Channels; ++c) steps[c] = group > 1 ? (next[c] - in[c]) / group : 0;
    for (int i = 0; i < group; ++i) {
      for (int c = 0; c < Channels; ++c) *out++ = static_cast<uint8_t>(in[c] + i * steps[c]);
    }
  }
}

// The width is done first: source rows come in through ResampleRow, and the two height functions
// work on rows that already have the target's width.
struct Resampler {
  Resampler(BitmapHandle& source, BitmapHandle& target) : rows(source, target) {}

  WorkingRows rows;
  Buffer<> source_row;
  Buffer<> row, next_row;  // of the new width
};

// Reads a source row at the new width, into `next_row`.
int ResampleRow(Resampler& resampler, int y) {
  TRY(ReadWorkingRow(resampler.rows, y, resampler.source_row.data()));
  const int from = resampler.rows.from.bitmap.Width, to = resampler.rows.to.bitmap.Width;
  // The larger groups have from / to + 1 pixels, so a quotient below kMaxQuickCount keeps each
  // group within that count, and 32-bit sums are used. Equal widths go to EnlargeRow, where groups
  // of one make a plain copy.
  const auto resample = WithChannels(resampler.rows.channels, [&]<int Channels>() {
    if (to >= from) return &EnlargeRow<Channels>;
    return from / to < int{kMaxQuickCount} ? &ShrinkRow<Channels, uint32_t> : &ShrinkRow<Channels, uint64_t>;
  });
  resample(resampler.source_row.data(), resampler.next_row.data(), from, to);
  return SUCCESS;
}

// ---- Down the rows ----

int ShrinkHeight(Resampler& resampler, int from_height, int to_height) {
  Buffer<uint64_t> sums;
  TRY(sums.Allocate(resampler.row.size()));
  NearestWalk walk = WalkAcross(from_height, to_height);
  return ForEachRow(to_height, kFullProgress, [&](int y) {
    // Taken before NextGroup moves the position on: the group's rows run from here up to the new
    // position.
    const int first = walk.position;
    const MeanDivisor group(NextGroup(walk));
    std::ranges::fill(sums, 0);
    for (int i = first; i < walk.position; ++i) {
      TRY(ResampleRow(resampler, i));
      AddRow(sums.data(), resampler.next_row.data(), sums.size());
    }
    std::ranges::transform(sums, resampler.row.begin(), [=](uint64_t sum) { return MeanOf(sum, group); });
    return WriteWorkingRow(resampler.rows, y, resampler.row.data());
  });
}

// Between groups `next_row` is one source row ahead of `row`. After the last source row has been
// read it stays as it is, so the last group finds both alike and comes out flat.
int EnlargeHeight(Resampler& resampler, int from_height, int to_height) {
  const Buffer<>&row = resampler.row, &next_row = resampler.next_row;
  // A falling step wraps: -30 is kept as 226, and 100 + 226 = 326 is stored as 70.
  Buffer<> steps;  // modulo 256
  TRY(steps.Allocate(row.size()));
  TRY(ResampleRow(resampler, 0));

  NearestWalk walk = WalkAcross(to_height, from_height);
  int rows_read = 1;
  return ForEachRow(to_height, kFullProgress, [&](int y) {
    // The position is where the current group ends, so a row before it only adds one more step.
    if (y < walk.position) {
      std::ranges::transform(row, steps, row.begin(), std::plus<uint8_t>());
    } else {
      const int group = NextGroup(walk);
      std::ranges::copy(next_row, row.begin());
      if (rows_read < from_height) TRY(ResampleRow(resampler, rows_read++));
      const auto step = [=](int from, int to) { return static_cast<uint8_t>((to - from) / group); };
      // A group of one leaves old values in `steps`, but the very next row starts a new group and
      // never adds them.
      if (group > 1) std::ranges::transform(row, next_row, steps.begin(), step);
    }
    return WriteWorkingRow(resampler.rows, y, row.data());
  });
}

int Resample(BitmapHandle& source, BitmapHandle& target) {
  Resampler resampler(source, target);
  TRY(StartWorkingRows(resampler.rows));
  const int64_t channels = resampler.rows.channels;
  TRY(resampler.source_row.Allocate(source.Width * channels));
  TRY(resampler.row.Allocate(target.Width * channels));
  TRY(resampler.next_row.Allocate(target.Width * channels));
  const auto resample = target.Height < source.Height ? ShrinkHeight : EnlargeHeight;
  return resample(resampler, source.Height, target.Height);
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_ResampleBitmap(BitmapHandle* bitmap, int width, int height) {
  if (!IsAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  ScratchBitmap resampled;
  TRY(InitBitmapLike(resampled.bitmap, *bitmap, width, height, bitmap->BitsPerPixel));
  TRY(Resample(*bitmap, resampled.bitmap));
  ReplacePixels(*bitmap, resampled);
  return SUCCESS;
}

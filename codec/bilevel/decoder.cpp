/*
 * Draws each row from events that place its colour changes relative to the last row read from the
 * stream. A row is decoded into `below` and becomes `above` by a swap. For a left-out row, the row
 * after it is decoded first, and the next call hands that one out. Events and model carry on
 * across rows, so rows must be decoded in order.
 */
#include "codec/bilevel/decoder.h"

#include "codec/bilevel/smoothing.h"

namespace truv::bilevel {
namespace {

int NextEvent(BilevelDecoder& decoder) {
  if (decoder.v0_left > 0) {
    --decoder.v0_left;
    return kV0;
  }
  if (decoder.carried_event != kNoEvent) return std::exchange(decoder.carried_event, kNoEvent);
  int event = std::exchange(decoder.second_event, kNoEvent);
  if (event == kNoEvent) {
    const EventPair pair = CodeEventPair(decoder.in, decoder.model);
    event = pair.first;
    decoder.second_event = pair.second;
  }
  // Four raw bits can give 12 to 15. The caller has to stop on this before another pair is read,
  // because the last event selects that pair's tree.
  if (event >= kEventCount) Fail(decoder.in, kInvalidCode);
  if (event != kLongV0Run) return event;
  decoder.v0_left = CodeV0Count(decoder.in, decoder.model) - 1;
  return kV0;
}

int DecodeEvents(BilevelDecoder& decoder, Row above, Row row) {
  std::fill_n(row.bytes, StoredBytes(row), 0);
  int a0 = 0;
  bool color = true;
  const auto end_run = [&](int position) {
    // Corrupt offsets can neither move a0 back nor reach beyond the row.
    const int end = std::clamp(position, a0, row.width);
    // The row starts as 0-bits, so only runs of 1-bits are drawn.
    if (color) FillRun(row, a0, end, true);
    a0 = end;
  };

  for (int b1 = FindColor(above, 0, false); a0 < row.width; b1 = NextChangeFrom(above, a0, color)) {
    const int event = NextEvent(decoder);
    TRY(decoder.in.status);
    // With b1 at the width, event 2 would put a1 two pixels beyond the row, so it can only mean
    // the row's end.
    if (b1 == row.width && CarriesOver(event, decoder.image.mode)) {
      end_run(row.width);
      decoder.carried_event = event;
    } else if (event == kPass) {
      // The colour stays, as the run goes on past b2.
      end_run(NextChange(above, b1));
    } else if (event == kHorizontal) {
      end_run(a0 + CodeRunLength(decoder.in, decoder.model, color));
      color = !color;
      const int length = CodeRunLength(decoder.in, decoder.model, color);
      end_run(length == 0 ? row.width : a0 + length);
      color = !color;
    } else {
      // With b1 at 20, event 6 ends the run at 18 and event 2 at 22.
      end_run(b1 + kV0 - event);
      color = !color;
    }
  }
  // Run lengths of the last event are read after the loop's check.
  return decoder.in.status;
}

}  // namespace

int StartBilevelDecoder(BilevelDecoder& decoder, const BilevelImage& image, const BitReader& in) {
  decoder.image = image;
  decoder.in = in;
  if (image.older_variant) decoder.model.run_top_bits = kOlderRunTopBits;
  return StartRowWindow(decoder.rows, image.width);
}

int DecodeBilevelRow(BilevelDecoder& decoder, uint8_t* pixels) {
  RowWindow& rows = decoder.rows;
  const bool left_out = HasPairFlag(decoder.image, decoder.next_row++) && GetCodeBit(decoder.in);
  if (!decoder.below_is_ready) TRY(DecodeEvents(decoder, rows.above, rows.below));
  decoder.below_is_ready = left_out;
  if (left_out) {
    // `above` stays in place, because the row in `below` was decoded against it and not against
    // the rebuilt row.
    RebuildRow(rows);
  } else {
    std::swap(rows.above, rows.below);
  }
  std::copy_n((left_out ? rows.current : rows.above).bytes, PackedRowBytes(decoder.image.width, 1), pixels);
  return SUCCESS;
}

}  // namespace truv::bilevel

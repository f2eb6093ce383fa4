// Describes rows as the 1-bit codec's events. In the lossy modes it first changes a row wherever that makes
// the description shorter, so that the next row is described against what the decoder will have.

#pragma once

#include "codec/bilevel/event_writer.h"
#include "codec/bilevel/row.h"

namespace truv::bilevel {

struct BilevelEncoder {
  BilevelImage image;
  EventWriter events;  // take the stream's bytes from `events.out`
  RowWindow rows;
  int next_row = 0;
};

int StartBilevelEncoder(BilevelEncoder& encoder, const BilevelImage& image);

// Takes the next row; the last one ends the stream. ERR_BAD_SIZE when a run above kLongestRun has to be
// spelled out.
int EncodeBilevelRow(BilevelEncoder& encoder, const uint8_t* pixels);

}  // namespace truv::bilevel

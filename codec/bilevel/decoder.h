// Turns the 1-bit codec's stream back into rows.

#pragma once

#include "codec/bilevel/events.h"
#include "codec/bilevel/row.h"

namespace truv::bilevel {

struct BilevelDecoder {
  BilevelImage image;
  BitReader in;
  EventModel model;
  RowWindow rows;
  int next_row = 0;
  bool below_is_ready = false;  // it was decoded ahead, to rebuild the row before it

  // Where the next event comes from, in this order, before a new pair is read.
  int v0_left = 0;
  int carried_event = kNoEvent;
  int second_event = kNoEvent;
};

int StartBilevelDecoder(BilevelDecoder& decoder, const BilevelImage& image, const BitReader& in);

// Decodes the next row into `pixels`, without padding. ERR_READ when the stream ends first, or kInvalidCode.
int DecodeBilevelRow(BilevelDecoder& decoder, uint8_t* pixels);

}  // namespace truv::bilevel

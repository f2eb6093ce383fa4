// Puts the encoder's events into the stream. They are coded in pairs, so whatever the decoder reads between
// two events has to wait here until the pair is complete.

#pragma once

#include "codec/bilevel/events.h"

namespace truv::bilevel {

struct Event {
  int kind = kNoEvent;
  int count = 0;                 // of a long V0 run
  bool color = false;            // of a horizontal event's first run
  std::array<int, 2> runs = {};  // of a horizontal event; a second run of 0 reaches the row's end
};

struct EventWriter {
  BitWriter out;
  EventModel model;
  int mode = kExactMode;
  Event first;         // of the next pair
  uint32_t flags = 0;  // `flag_count` pair flags that follow that event
  int flag_count = 0;
  int v0_count = 0;          // V0 events held back in the exact mode, in case they become a long run
  bool row_is_open = false;  // the next event has to end the previous row as well
};

// A run above kLongestRun fails with ERR_BAD_SIZE.
void WriteEvent(EventWriter& writer, const Event& event);

void WritePairFlag(EventWriter& writer, bool flag);
void EndEvents(EventWriter& writer);

}  // namespace truv::bilevel

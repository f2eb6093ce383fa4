#include "codec/bilevel/event_writer.h"

namespace truv::bilevel {
namespace {

constexpr int kShortestLongRun = 23;
constexpr int kMaxHeldV0 = 63;  // one that also ends a row counts twice, so a run can reach 64

// Pushes the last bits of the code out into a whole byte. No reader looks at it.
constexpr uint8_t kClosingByte = 0x44;

void PutFields(EventWriter& writer, const Event& event) {
  if (event.kind == kLongV0Run) CodeV0Count(writer.out, writer.model, event.count);
  if (event.kind != kHorizontal) return;
  if (event.runs[0] > kLongestRun || event.runs[1] > kLongestRun) return Fail(writer.out, ERR_BAD_SIZE);
  CodeRunLength(writer.out, writer.model, event.color, event.runs[0]);
  CodeRunLength(writer.out, writer.model, !event.color, event.runs[1]);
}

bool HasFirstEvent(const EventWriter& writer) { return writer.first.kind != kNoEvent; }

void PutFlags(EventWriter& writer) {
  PutCodeBits(writer.out, std::exchange(writer.flags, 0), std::exchange(writer.flag_count, 0));
}

void EmitEvent(EventWriter& writer, const Event& event) {
  if (!HasFirstEvent(writer)) {
    writer.first = event;
    return;
  }
  CodeEventPair(writer.out, writer.model, {writer.first.kind, event.kind});
  PutFields(writer, std::exchange(writer.first, {}));
  PutFlags(writer);
  PutFields(writer, event);
}

void FlushV0Run(EventWriter& writer) {
  const int count = std::exchange(writer.v0_count, 0);
  if (count >= kShortestLongRun) return EmitEvent(writer, {kLongV0Run, count});
  for (int i = 0; i < count; ++i) EmitEvent(writer, {kV0});
}

// Whether an open row can do without a V0 of its own before this event.
bool EndsOpenRow(const EventWriter& writer, int event) {
  // The one point in which modes 2 and 3 differ: in mode 2 a flag waits for no longer than its own row.
  if (writer.mode == kFirstPairMode && writer.flag_count > 0 && !HasFirstEvent(writer)) return false;
  return CarriesOver(event, writer.mode);
}

}  // namespace

void WriteEvent(EventWriter& writer, const Event& event) {
  const bool row_was_open = std::exchange(writer.row_is_open, false);
  if (writer.mode == kExactMode && event.kind == kV0 && writer.v0_count < kMaxHeldV0) {
    writer.v0_count += row_was_open ? 2 : 1;
    return;
  }
  FlushV0Run(writer);
  if (row_was_open && !EndsOpenRow(writer, event.kind)) EmitEvent(writer, {kV0});
  EmitEvent(writer, event);
}

void WritePairFlag(EventWriter& writer, bool flag) {
  writer.flags = writer.flags << 1 | flag;
  ++writer.flag_count;
  if (!HasFirstEvent(writer) && !writer.row_is_open) PutFlags(writer);
}

void EndEvents(EventWriter& writer) {
  FlushV0Run(writer);
  if (writer.row_is_open) EmitEvent(writer, {kV0});
  if (HasFirstEvent(writer)) EmitEvent(writer, {kV0});
  PutCodeBits(writer.out, kClosingByte, 8);
}

}  // namespace truv::bilevel

// Progress reports to the caller's status callback.

#pragma once

#include <truv.h>

#include <cstdint>

namespace truv {

extern StatusCallback g_status_callback;

// The share of 0..100 that one phase of an operation takes.
struct ProgressRange {
  int first = 0;
  int last = 100;
};

// Spreads a range over a number of units. One that was never begun stays silent.
struct Progress {
  int percent = 0;
  uint64_t units = 0;
  uint64_t whole = 0;      // percent per unit
  uint64_t remainder = 0;  // and the rest, in 1/units
  uint64_t carry = 0;
};

// These return SUCCESS, or the value with which the callback stops the operation.
int ReportProgress(int percent);

// Reports the start of the range, and with no units to come its end as well.
int BeginProgress(Progress& progress, uint64_t units, ProgressRange range = {});

// Counts one unit, and reports if that moved the percentage.
int AdvanceProgress(Progress& progress);

// Reports both ends of a range in which there is nothing to do.
inline int ReportNoWork(ProgressRange range = {}) {
  Progress progress;
  return BeginProgress(progress, 0, range);
}

}  // namespace truv

/*
 * Turns finished units into whole percentages for the status callback, with one division up front
 * and then additions alone. BeginProgress sets the step sizes that AdvanceProgress adds up.
 */
#include "kernel/progress.h"

#include "kernel/guards.h"

namespace truv {

StatusCallback g_status_callback = nullptr;

int ReportProgress(int percent) { return g_status_callback ? g_status_callback(percent) : SUCCESS; }

int BeginProgress(Progress& progress, uint64_t units, ProgressRange range) {
  progress = {.percent = range.first, .units = units};
  TRY(ReportProgress(range.first));
  if (units == 0) return ReportProgress(range.last);

  const uint64_t span = range.last - range.first;
  progress.whole = span / units;
  progress.remainder = span % units;
  return SUCCESS;
}

int AdvanceProgress(Progress& progress) {
  if (progress.units == 0) return SUCCESS;
  int step = static_cast<int>(progress.whole);
  progress.carry += progress.remainder;
  // With 40 units over 0..100, whole is 2 and remainder is 20, so the steps alternate between 2
  // and 3 and end on exactly 100.
  if (progress.carry >= progress.units) {
    progress.carry -= progress.units;
    ++step;
  }
  progress.percent += step;
  return step > 0 ? ReportProgress(progress.percent) : SUCCESS;
}

}  // namespace truv

StatusCallback WINAPI TR_SetStatusCallBack(StatusCallback callback) {
  return std::exchange(truv::g_status_callback, callback);
}

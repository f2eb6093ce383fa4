// One conversation with the TWAIN source manager and one of its sources.

#pragma once

#include "kernel/guards.h"
#include "twain/protocol.h"

namespace truv {

// A setting that is left to the source, or one that the source does not tell.
inline constexpr int kUnset = -1;

// At the end of its scope it closes whatever has been opened.
struct TwainSession {
  ~TwainSession();

  HWND window = nullptr;
  HMODULE module = nullptr;
  DsmEntry entry = nullptr;
  TW_IDENTITY application = {};
  TW_IDENTITY source = {};
  bool manager_open = false;
  bool source_open = false;
  [[no_unique_address]] NoCopy no_copy;
};

int TwainOpenManager(TwainSession& session, HWND window, const TwainProps& props);

// Fills `source` with the first, the next or the default one. Returns a TWRC_ code.
int TwainListSource(TwainSession& session, TwainMessage which);

// Fills `source` with the one of that name.
int TwainFindSource(TwainSession& session, const char* name);

// An empty name opens the default source.
int TwainOpenSource(TwainSession& session, const char* name, bool indicators);

// These return a TWRC_ code.
int CallManager(TwainSession& session, TwainData kind, TwainMessage message, void* data);
int CallSource(TwainSession& session, TwainData kind, TwainMessage message, void* data);

// The ERR_TWAIN_ code of the last failure, which asking clears.
int TwainStatusToError(TwainSession& session);

// Turns a TWRC_ code into a result.
int TwainResult(TwainSession& session, int code);

// A source is free to refuse or round a value, so only reading it back tells what it uses.
void SetCapability(TwainSession& session, TwainCapability id, TwainItemType type, int value);

// The current value, without any fraction, or kUnset.
int GetCapability(TwainSession& session, TwainCapability id);

// A measure in inches as a number of units, rounded down.
constexpr int InchesToUnits(TW_FIX32 inches, int units_per_inch) {
  return inches.Whole * units_per_inch + (inches.Frac * units_per_inch >> 16);
}

}  // namespace truv

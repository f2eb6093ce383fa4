// A TWAIN manager with two sources, for tests under Wine.

#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/pictures.h"
#include "twain/protocol.h"

namespace truv::test {

inline constexpr uint16_t kTwainFailure = 1;

struct ScannedPage {
  TW_IMAGEINFO info;
  std::vector<Bytes> rows;
  TW_PALETTE8 palette;
};

// A page with the stored rows and the palette of a top-down bitmap in ORDER_RGB, at 200 x 100 dots per inch.
ScannedPage PageOf(BitmapHandle& bitmap, int pixel_type);

// An operation that is refused, each time or only on one of its calls, counted from 1.
struct Refusal {
  uint16_t kind = 0, message = 0;
  int call = 0;
  uint16_t code = kTwainFailure;
  uint16_t condition = TWCC_OPERATIONERROR;
};

// Is installed as the system's manager while it lives. It refuses, and counts, any call that the standard
// does not allow in the present state. Another library beside the test program may take its place.
struct Scanner {
  explicit Scanner(const char* manager = "twain_manager.dll");
  ~Scanner();

  // Whether everything was closed in good order, freed and unloaded.
  testing::AssertionResult IsShutDown(int allowed_out_of_turn = 0) const;

  // What the sources do.
  std::vector<std::string> names = {"Flatbed", "Sheet Feeder"};  // the first is the default
  std::vector<ScannedPage> pages;
  std::map<int, TW_ONEVALUE> capabilities;  // as last set; resolutions are rounded down to fifties
  TW_FRAME frame = {{0, 0}, {0, 0}, {8, 0x8000}, {11, 0}};
  TW_SETUPMEMXFER buffer_sizes = {16, 4096, 150};
  uint16_t request = MSG_XFERREADY;  // made once enabled
  Refusal refusal;
  bool status_fails = false;  // the manager cannot tell why a call failed
  std::function<void(TW_IMAGEMEMXFER&)> alter_strip;
  int repeats = 0;  // times that a page is sent again from the top, as if its last strip were not the last

  // What they saw.
  int state = 2;  // by the standard's numbers
  int out_of_turn = 0;
  std::string calls;  // "group/kind/message " in hexadecimal, and "=capability" where there is one
  TW_IDENTITY application = {};
  TW_USERINTERFACE dialog = {};
  std::string chosen;  // the source that was opened, or offered in the selection dialog
  std::vector<HGLOBAL> containers;
  size_t next_name = 0, page = 0, row = 0;
  int refusable_calls = 0;
  uint16_t condition = 0;
};

}  // namespace truv::test

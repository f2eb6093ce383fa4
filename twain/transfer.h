// The transfer of one image through memory, strip by strip.

#pragma once

#include "twain/session.h"

namespace truv {

// Makes `bitmap` of the image that the source has ready; a failure frees what it made. Either way the caller
// ends the transfer.
int TwainMemoryTransfer(TwainSession& session, BitmapHandle& bitmap);

}  // namespace truv

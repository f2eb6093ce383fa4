// The scan settings that outlive a call, and their negotiation with a source.

#pragma once

#include "twain/session.h"

namespace truv {

// Its names are always terminated.
extern TwainProps g_twain_props;

// Sends the settings to the open source. With `read_back`, `props` receives what the source made of them.
void TwainApplyProps(TwainSession& session, TwainProps& props, bool read_back);

}  // namespace truv

// Acquisition: enabling a source, waiting for it, and taking its images one by one.

#include "twain/settings.h"
#include "twain/transfer.h"

namespace truv {
namespace {

// An enabled source has to see each of the thread's messages first; its answers are how it speaks to us.
int WaitUntilReady(TwainSession& session) {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TW_EVENT event = {&message};
    if (CallSource(session, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (event.TWMessage == MSG_XFERREADY) return SUCCESS;
    if (event.TWMessage == MSG_CLOSEDSREQ) break;
  }
  return ERR_TWAIN_CANCELLED;
}

int TwainTransferImages(TwainSession& session, BitmapHandle& bitmap, TwainAcquireCallback callback,
                        void* user) {
  // A source cannot be disabled while it has images waiting.
  TW_PENDINGXFERS pending = {.Count = 1};
  const ScopeExit discard_the_rest([&] {
    if (pending.Count != 0) CallSource(session, DAT_PENDINGXFERS, MSG_RESET, &pending);
  });

  int wanted = GetCapability(session, CAP_XFERCOUNT);
  if (wanted == 0) return SUCCESS;
  TW_IMAGEINFO info = {};
  TRY(TwainResult(session, CallSource(session, DAT_IMAGEINFO, MSG_GET, &info)));
  for (;;) {
    int result = TwainMemoryTransfer(session, bitmap);
    if (result == SUCCESS && callback) result = callback(&bitmap, user);
    const bool ended = CallSource(session, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS;
    if (wanted > 0) --wanted;
    if (result != SUCCESS || !ended || !callback || pending.Count == 0 || wanted == 0) return result;
  }
}

}  // namespace
}  // namespace truv

using namespace truv;

int WINAPI TR_TwainAcquireExt(HWND window, BitmapHandle* bitmap, UINT flags, TwainAcquireCallback callback,
                              void* user) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  TwainProps props = g_twain_props;
  TwainSession session;
  TRY(TwainOpenManager(session, window, props));
  // A scanner that was asleep may answer only the second time.
  const auto open_source = [&] { return TwainOpenSource(session, props.SourceName, flags & ACQ_INDICATORS); };
  if (open_source() != SUCCESS) TRY(open_source());
  TwainApplyProps(session, props, false);

  // Even a source that fails to enable may have come part of the way.
  const ScopeExit disable([&] {
    TW_USERINTERFACE hidden = {.hParent = window};
    TwainResult(session, CallSource(session, DAT_USERINTERFACE, MSG_DISABLEDS, &hidden));
  });
  TW_USERINTERFACE dialog = {.ShowUI = (flags & ACQ_SHOWUI) != 0, .hParent = window};
  TRY(TwainResult(session, CallSource(session, DAT_USERINTERFACE, MSG_ENABLEDS, &dialog)));
  TRY(WaitUntilReady(session));
  return TwainTransferImages(session, *bitmap, callback, user);
}

int WINAPI TR_TwainAcquire(HWND window, BitmapHandle* bitmap) {
  return TR_TwainAcquireExt(window, bitmap, ACQ_SHOWUI | ACQ_INDICATORS, nullptr, nullptr);
}

// Listing the installed sources, and choosing one.

#include "twain/settings.h"

using namespace truv;

int WINAPI TR_TwainEnumSources(HWND window, TwainSourceCallback callback, void* user) {
  if (!callback) return ERR_INVALID_PARAMETER;
  TwainSession session;
  TRY(TwainOpenManager(session, window, g_twain_props));
  TRY(TwainResult(session, TwainListSource(session, MSG_GETFIRST)));
  int code;
  do {
    // The reported length counts the terminating null, so a five-letter name gives 6. The
    // callback's result goes through TRY, which lets a failing callback end the listing early.
    TRY(callback(session.source.ProductName, lstrlenA(session.source.ProductName) + 1, user));
    code = TwainListSource(session, MSG_GETNEXT);
  } while (code == TWRC_SUCCESS);
  return code == TWRC_ENDOFLIST ? SUCCESS : 0;
}

int WINAPI TR_TwainSelect(HWND window) {
  TwainSession session;
  TRY(TwainOpenManager(session, window, g_twain_props));
  // Runs before the dialog because the identity passed to MSG_USERSELECT decides which source is
  // highlighted at first: the configured one, or the default if no name is set.
  TRY(*g_twain_props.SourceName ? TwainFindSource(session, g_twain_props.SourceName)
                                : TwainResult(session, TwainListSource(session, MSG_GETDEFAULT)));
  return TwainResult(session, CallManager(session, DAT_IDENTITY, MSG_USERSELECT, &session.source));
}

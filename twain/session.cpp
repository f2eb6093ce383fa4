/*
 * Loads the TWAIN source manager, opens one source through it and carries every later operation
 * through the entry point kept in the TwainSession. TwainOpenManager has to succeed first, then
 * TwainOpenSource, and only then do capabilities have a source to go to. CallManager and
 * CallSource hand back raw TWRC_ codes, which TwainResult turns into the library's results, asking
 * for the status behind a failure. The two open flags record how far a session got, and the
 * destructor undoes just that much.
 */
#include "twain/session.h"

#include <cstring>

#include "kernel/module.h"

namespace truv {
namespace {

constexpr char kManagerFile[] = "TWAIN_32.DLL";
constexpr uint16_t kProtocolMajor = 1, kProtocolMinor = 5;
constexpr uint16_t kLanguage = 13, kCountry = 13;

TW_IDENTITY DescribeApplication(const TwainProps& props) {
  TW_IDENTITY identity = {.Version = {.Language = kLanguage, .Country = kCountry},
                          .ProtocolMajor = kProtocolMajor,
                          .ProtocolMinor = kProtocolMinor,
                          .SupportedGroups = DG_CONTROL | DG_IMAGE};
  // strcpy relies on each name being terminated within its 34 bytes. CopyName and the initial
  // settings see to that for g_twain_props.
  std::strcpy(identity.Manufacturer, props.Manufacturer);
  std::strcpy(identity.ProductFamily, props.ProductFamily);
  std::strcpy(identity.ProductName, props.ProductName);
  return identity;
}

// The standard numbers the kinds of data by group, 256 to each.
TwainGroup GroupOf(TwainData kind) { return kind < 0x100 ? DG_CONTROL : DG_IMAGE; }

// Many sources leave the rest of a narrow item as it happens to be.
int ValueOf(TW_ONEVALUE container) {
  // The casts drop the stray upper bytes: a TWTY_UINT8 item of 0xCDCDCD08 gives 8. The low half of
  // a TWTY_FIX32 is its Whole, so 300.5, stored as 0x8000012C, gives 300.
  switch (container.ItemType) {
    case TWTY_INT8: return static_cast<int8_t>(container.Item);
    case TWTY_UINT8: return static_cast<uint8_t>(container.Item);
    case TWTY_INT16:
    case TWTY_FIX32: return static_cast<int16_t>(container.Item);
    case TWTY_UINT16:
    case TWTY_BOOL: return static_cast<uint16_t>(container.Item);
    default: return static_cast<int>(container.Item);
  }
}

}  // namespace

TwainSession::~TwainSession() {
  // The order is the reverse of opening: the source needs the manager, and both calls run through
  // code in the module.
  if (source_open) TwainResult(*this, CallManager(*this, DAT_IDENTITY, MSG_CLOSEDS, &source));
  // A manager that refuses to close may still have windows and hooks, so its code has to stay.
  if (manager_open && TwainResult(*this, CallManager(*this, DAT_PARENT, MSG_CLOSEDSM, &window)) != SUCCESS) {
    return;
  }
  if (module) FreeLibrary(module);
}

int TwainOpenManager(TwainSession& session, HWND window, const TwainProps& props) {
  session.module = LoadModule(Folder::kWindows, kManagerFile);
  if (!session.module) return ERR_TWAIN_NOT_AVAILABLE;
  session.entry =
      reinterpret_cast<DsmEntry>(reinterpret_cast<void*>(GetProcAddress(session.module, "DSM_Entry")));
  if (!session.entry) return ERR_TWAIN_NOT_AVAILABLE;

  // MSG_OPENDSM takes the address of the window handle, and the destructor passes the same field
  // again to close the manager, so it has to be kept in the session.
  session.window = window;
  session.application = DescribeApplication(props);
  TRY(TwainResult(session, CallManager(session, DAT_PARENT, MSG_OPENDSM, &session.window)));
  // Set only after success. If an earlier step returns, the destructor skips MSG_CLOSEDSM and just
  // frees whatever module was loaded.
  session.manager_open = true;
  return SUCCESS;
}

int TwainListSource(TwainSession& session, TwainMessage which) {
  const int code = CallManager(session, DAT_IDENTITY, which, &session.source);
  // lstrcmpiA and later copies read up to the terminator, which a source that fills all 34 bytes
  // would not supply.
  session.source.ProductName[sizeof(TW_STR32) - 1] = '\0';
  return code;
}

int TwainFindSource(TwainSession& session, const char* name) {
  int code = TwainListSource(session, MSG_GETFIRST);
  while (code == TWRC_SUCCESS && lstrcmpiA(session.source.ProductName, name) != 0) {
    code = TwainListSource(session, MSG_GETNEXT);
  }
  // The end of the list is no failure with a status to ask for, so it is translated here before
  // TwainResult sees it. A match leaves the loop with TWRC_SUCCESS.
  return code == TWRC_ENDOFLIST ? ERR_TWAIN_NODS : TwainResult(session, code);
}

int TwainOpenSource(TwainSession& session, const char* name, bool indicators) {
  // A blank identity makes the manager choose the default source. Clearing it also keeps a second
  // attempt from starting with what the first one left.
  session.source = {};
  if (*name) TRY(TwainFindSource(session, name));
  TRY(TwainResult(session, CallManager(session, DAT_IDENTITY, MSG_OPENDS, &session.source)));
  session.source_open = true;
  SetCapability(session, CAP_INDICATORS, TWTY_BOOL, indicators);
  return SUCCESS;
}

int CallManager(TwainSession& session, TwainData kind, TwainMessage message, void* data) {
  return session.entry(&session.application, nullptr, DG_CONTROL, kind, message, data);
}

int CallSource(TwainSession& session, TwainData kind, TwainMessage message, void* data) {
  return session.entry(&session.application, &session.source, GroupOf(kind), kind, message, data);
}

int TwainStatusToError(TwainSession& session) {
  TW_STATUS status = {};
  // A failure here must not go through TwainResult, which would call this function again.
  if (CallManager(session, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return ERR_TWAIN_FAILURE;
  switch (status.ConditionCode) {
    case TWCC_LOWMEMORY: return ERR_TWAIN_LOWMEMORY;
    case TWCC_NODS: return ERR_TWAIN_NODS;
    case TWCC_MAXCONNECTIONS: return ERR_TWAIN_MAXCONNECTIONS;
    case TWCC_OPERATIONERROR: return ERR_TWAIN_OPERATIONERROR;
    case TWCC_BADCAP: return ERR_TWAIN_BADCAP;
    case TWCC_BADPROTOCOL: return ERR_TWAIN_BADPROTOCOL;
    case TWCC_BADVALUE: return ERR_TWAIN_BADVALUE;
    case TWCC_SEQERROR: return ERR_TWAIN_SEQERROR;
    case TWCC_BADDEST: return ERR_TWAIN_BADDEST;
    default: return ERR_TWAIN_FAILURE;
  }
}

int TwainResult(TwainSession& session, int code) {
  if (code == TWRC_SUCCESS) return SUCCESS;
  return code == TWRC_CANCEL ? ERR_TWAIN_CANCELLED : TwainStatusToError(session);
}

void SetCapability(TwainSession& session, TwainCapability id, TwainItemType type, int value) {
  const HGLOBAL container = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  if (!container) return;
  // A resolution of 300 is stored as Item 0x0000012C, that is Whole 300 and Frac 0. A count of -1
  // keeps all its bits, and its low half is still -1 as a TWTY_INT16.
  if (auto* contents = static_cast<TW_ONEVALUE*>(GlobalLock(container))) {
    // The fraction of a TW_FIX32 is its second half.
    *contents = {type, type == TWTY_FIX32 ? LOWORD(value) : static_cast<uint32_t>(value)};
    // Unlocked before the call, since the source locks the handle itself to read the value.
    GlobalUnlock(container);
    TW_CAPABILITY capability = {id, TWON_ONEVALUE, container};
    CallSource(session, DAT_CAPABILITY, MSG_SET, &capability);
  }
  GlobalFree(container);
}

int GetCapability(TwainSession& session, TwainCapability id) {
  TW_CAPABILITY capability = {id, id == CAP_XFERCOUNT ? TWON_ONEVALUE : TWON_DONTCARE16, nullptr};
  if (CallSource(session, DAT_CAPABILITY, MSG_GETCURRENT, &capability) != TWRC_SUCCESS) return kUnset;
  const HGLOBAL container = capability.hContainer;
  if (!container) return kUnset;

  // A capability whose value really is -1 looks the same as one that could not be read. For
  // CAP_XFERCOUNT that means no limit, and the transfer loop does not count down from it.
  int value = kUnset;
  if (const auto* contents = static_cast<const TW_ONEVALUE*>(GlobalLock(container))) {
    // A block shorter than the 6 bytes of a TW_ONEVALUE is not read, and the result stays kUnset.
    if (GlobalSize(container) >= sizeof *contents) value = ValueOf(*contents);
    GlobalUnlock(container);
  }
  GlobalFree(container);
  return value;
}

}  // namespace truv

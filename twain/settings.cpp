/*
 * Keeps the scan settings between calls and negotiates them with an open source. TR_TwainSetProps
 * checks and stores the caller's settings, then opens a source for a trial run of TwainApplyProps
 * that writes the values actually in force back to the caller. An acquisition later sends a copy
 * of the stored settings in its own session, without reading back. Each Apply function handles one
 * group of settings, and kUnset in a field generally leaves that matter to the source.
 */
#include "twain/settings.h"

#include <algorithm>
#include <array>
#include <cstring>

// Callers pass this record in, so its layout is part of the interface: four names of 34 bytes and
// eight ints, 136 + 32.
static_assert(sizeof(TwainProps) == 168);

namespace truv {
namespace {

constexpr TwainProps kInitialProps = {"",     "",     "",     "",     kUnset, kUnset,
                                      kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
constexpr int kTwipsPerInch = 1440;

// Copies a name that need not be terminated.
void CopyName(TW_STR32& target, const TW_STR32& source) {
  std::memcpy(target, source, sizeof target - 1);
  target[sizeof target - 1] = '\0';
}

void KeepProps(const TwainProps& props) {
  // The assignment copies the names as they came; the loop then rewrites each with its last byte
  // zero, so that strcpy and lstrcmpiA can read them.
  g_twain_props = props;
  for (const auto name : {&TwainProps::Manufacturer, &TwainProps::ProductFamily, &TwainProps::ProductName,
                          &TwainProps::SourceName}) {
    CopyName(g_twain_props.*name, props.*name);
  }
}

// A chosen pixel type needs a matching depth, so gray with an unset depth is refused, while an
// unset type lets any depth pass. For RGB the depth is 8, not 24.
bool DepthSuitsPixelType(const TwainProps& props) {
  switch (props.PixelType) {
    case kUnset: return true;
    case SCAN_BLACK_WHITE: return props.BitsPerPixel == 1;
    case SCAN_GRAY:
    case SCAN_PALETTE: return props.BitsPerPixel == 4 || props.BitsPerPixel == 8;
    case SCAN_RGB: return props.BitsPerPixel == 8;
    default: return false;
  }
}

void ApplyResolution(TwainSession& session, int& dpi, bool read_back) {
  // Reading the horizontal value first and then setting it on both axes makes them equal even when
  // the caller named no resolution.
  if (read_back && dpi == kUnset) dpi = GetCapability(session, ICAP_XRESOLUTION);
  if (dpi == kUnset) return;
  SetCapability(session, ICAP_XRESOLUTION, TWTY_FIX32, dpi);
  SetCapability(session, ICAP_YRESOLUTION, TWTY_FIX32, dpi);
  if (read_back) dpi = GetCapability(session, ICAP_XRESOLUTION);
}

// The remainder is scaled to 65536ths: 12240 twips are 8 inches and 720 twips over, and 720 *
// 65536 / 1440 = 32768, which gives {8, 32768} or 8.5 inches.
TW_FIX32 TwipsToInches(int64_t twips) {
  return {static_cast<int16_t>(twips / kTwipsPerInch),
          static_cast<uint16_t>(twips % kTwipsPerInch * 65536 / kTwipsPerInch)};
}

void ForgetFrame(TwainProps& props) {
  props.FrameLeft = props.FrameTop = props.FrameWidth = props.FrameHeight = kUnset;
}

void CompleteAxis(int& start, int& length, TW_FIX32 near_edge, TW_FIX32 far_edge) {
  // The start has to be settled first, because the length is measured from it. With edges at 0.5
  // and 8.5 inches, an unset start becomes 720 and the length 12240 - 720 = 11520; a given start
  // of 1440 leaves 10800.
  if (start == kUnset) start = InchesToUnits(near_edge, kTwipsPerInch);
  if (length == kUnset) length = static_cast<int>(int64_t{InchesToUnits(far_edge, kTwipsPerInch)} - start);
}

// Fills the unset fields from the source's frame. If there is none to be had, all four end up unset.
bool CompleteFrame(TwainSession& session, TwainProps& props) {
  TW_IMAGELAYOUT layout = {};
  if (CallSource(session, DAT_IMAGELAYOUT, MSG_GET, &layout) != TWRC_SUCCESS) {
    ForgetFrame(props);
    return false;
  }
  CompleteAxis(props.FrameLeft, props.FrameWidth, layout.Frame.Left, layout.Frame.Right);
  CompleteAxis(props.FrameTop, props.FrameHeight, layout.Frame.Top, layout.Frame.Bottom);
  return true;
}

void ApplyFrame(TwainSession& session, TwainProps& props, bool read_back) {
  const std::array fields = {props.FrameLeft, props.FrameTop, props.FrameWidth, props.FrameHeight};
  const size_t unset = std::ranges::count(fields, kUnset);
  // With nothing set and nothing to report, the source keeps its own frame. A partly set frame is
  // completed from the source's, because MSG_SET takes all four edges at once.
  if (unset == fields.size() && !read_back) return;
  if (unset > 0 && !CompleteFrame(session, props)) return;

  // Widened so that adding a width or height to a start cannot overflow an int.
  const int64_t left = props.FrameLeft, top = props.FrameTop;
  const TW_FRAME frame = {TwipsToInches(left), TwipsToInches(top), TwipsToInches(left + props.FrameWidth),
                          TwipsToInches(top + props.FrameHeight)};
  TW_IMAGELAYOUT layout = {frame, TWON_DONTCARE32, TWON_DONTCARE32, TWON_DONTCARE32};
  CallSource(session, DAT_IMAGELAYOUT, MSG_SET, &layout);
  if (!read_back) return;
  // CompleteFrame fills only unset fields, so the requested values have to go before the source's
  // answer can take their place.
  ForgetFrame(props);
  CompleteFrame(session, props);
}

int GetPixelType(TwainSession& session) {
  const int type = GetCapability(session, ICAP_PIXELTYPE);
  // A type outside the SCAN_ range is reported as unset, so it is not sent back to the source.
  return type >= SCAN_BLACK_WHITE && type <= SCAN_PALETTE ? type : kUnset;
}

void ApplyPixelType(TwainSession& session, int& type, int& depth, bool read_back) {
  if (read_back && type == kUnset) type = GetPixelType(session);
  if (read_back && depth == kUnset) depth = GetCapability(session, ICAP_BITDEPTH);
  if (type == kUnset) return;

  // The type goes first because the depths a source accepts depend on it. A depth without a type
  // is not sent at all.
  SetCapability(session, ICAP_PIXELTYPE, TWTY_INT16, type);
  if (read_back) type = GetPixelType(session);
  if (depth != kUnset) {
    SetCapability(session, ICAP_BITDEPTH, TWTY_INT16, depth);
    if (read_back) depth = GetCapability(session, ICAP_BITDEPTH);
  }
  if (read_back && type == SCAN_RGB) SetCapability(session, ICAP_PLANARCHUNKY, TWTY_UINT16, TWPC_CHUNKY);
}

void ApplyTransferCount(TwainSession& session, int& count, bool read_back) {
  // Here 0, not kUnset, asks for the source's own count. A count of -1 is sent as it stands and
  // means as many images as there are.
  if (read_back && count == 0) count = GetCapability(session, CAP_XFERCOUNT);
  SetCapability(session, CAP_XFERCOUNT, TWTY_INT16, count);
  if (read_back) count = GetCapability(session, CAP_XFERCOUNT);
}

}  // namespace

TwainProps g_twain_props = kInitialProps;

// SetCapability reports no failure, so a setting that the source refuses does not keep the later
// ones from being sent. Memory transfer is requested whatever the settings say, because the images
// are fetched that way.
void TwainApplyProps(TwainSession& session, TwainProps& props, bool read_back) {
  ApplyResolution(session, props.Resolution, read_back);
  ApplyFrame(session, props, read_back);
  ApplyPixelType(session, props.PixelType, props.BitsPerPixel, read_back);
  SetCapability(session, ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
  ApplyTransferCount(session, props.TransferCount, read_back);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_TwainSetProps(HWND window, TwainProps* props) {
  if (!props) {
    g_twain_props = kInitialProps;
    return SUCCESS;
  }
  // Checked before anything is stored, so refused settings leave the previous ones in force.
  if (!DepthSuitsPixelType(*props)) return ERR_INVALID_PARAMETER;
  // Stored before the source is tried: if the manager or source cannot be opened, the call returns
  // an error but the new settings stay.
  KeepProps(*props);

  TwainSession session;
  TRY(TwainOpenManager(session, window, g_twain_props));
  TRY(TwainOpenSource(session, g_twain_props.SourceName, false));
  // With no name given, the default source that was just opened is written down in both records,
  // so later calls open that one by name.
  if (!*props->SourceName) {
    CopyName(props->SourceName, session.source.ProductName);
    CopyName(g_twain_props.SourceName, session.source.ProductName);
  }
  // The values read back go to the caller's record; g_twain_props keeps the ones that were asked
  // for.
  TwainApplyProps(session, *props, true);
  return SUCCESS;
}

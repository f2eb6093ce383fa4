// The BWM_ messages: one table of what each runs and what that changes.

#include <algorithm>
#include <array>
#include <cstddef>

#include "display/rect.h"
#include "display/window/window.h"
#include "kernel/palette.h"

// Senders put these sizes into the records and HasSize compares them exactly, so a field or
// padding change that moved one would turn existing callers away.
static_assert(sizeof(WindowLoadParams) == 264 && sizeof(WindowSaveParams) == 276);
static_assert(sizeof(WindowInfoParams) == 16 && sizeof(WindowColorResParams) == 16);
static_assert(sizeof(WindowShearParams) == 16 && sizeof(WindowZoomParams) == 20);
// These two hold a pointer or a handle, so their sizes are pinned only where pointers take 4
// bytes.
static_assert(sizeof(void*) != 4 ||
              (sizeof(WindowColorResPaletteParams) == 20 && sizeof(WindowPrintParams) == 28));

namespace truv {
namespace {

// A load record may also be this short; Load then takes the name's capacity from the record's Size
// and reads nothing beyond it.
constexpr UINT kShortLoadParamsSize = 84;

// Refers to the sender's memory without checking it. A null address has to be refused by the
// table's `accepts` or handled by the command itself, and the reference must not be kept after the
// message.
template <class T>
T& RecordAt(LPARAM address) {
  return *reinterpret_cast<T*>(address);
}

using FileName = std::array<char, MAX_PATH + 1>;

// The field need not be terminated.
FileName ReadFileName(const char* field, size_t capacity) {
  // The zero fill supplies the terminator: a field of 80 characters with no null is copied whole
  // and ends at name[80]. `capacity` must not exceed MAX_PATH, or the terminator or more would be
  // overwritten.
  FileName name = {};
  std::copy(field, std::find(field, field + capacity, '\0'), name.begin());
  return name;
}

// ---- Replacing the bitmap ----

// Shows whatever `make(BitmapHandle*)` leaves. Messages may arrive while it works, and must not find half a
// bitmap.
template <class Make>
int ReplaceShownBitmap(BitmapWindowData& data, Make make) {
  // The result is built in a local handle and moved in only when `make` has returned. It replaces
  // the old bitmap even when `make` fails, so a failure does not bring the old picture back.
  BitmapHandle made = {};
  const int result = make(&made);
  // Needed even where the caller has already freed the bitmap, because a message handled during
  // `make` may have put another one in its place.
  FreeShownBitmap(data);
  data.bitmap = made;
  return result;
}

// Bitmaps above 8 bits and those already on the fixed palette stay as they are. A failed
// conversion frees the bitmap, so that the window is not left showing one in the wrong colours.
int ConvertToFixedPalette(BitmapHandle& bitmap) {
  if (bitmap.BitsPerPixel > 8 || bitmap.Flags & BMF_FIXED_PALETTE) return SUCCESS;
  bitmap.DitherMethod = DITHER_FLOYD_STEINBERG;
  const int result = TR_ColorResolution(&bitmap, bitmap.BitsPerPixel, CRF_FIXED_PALETTE, nullptr, nullptr);
  if (result != SUCCESS) TR_FreeBitmap(&bitmap);
  return result;
}

LRESULT Load(BitmapWindowData& data, LPARAM lparam) {
  const auto& params = RecordAt<WindowLoadParams>(lparam);
  // The capacity is what remains of the record after the name's offset, so it follows whichever of
  // the two accepted sizes was sent.
  const FileName name = ReadFileName(params.FileName, params.Size - offsetof(WindowLoadParams, FileName));
  // The old picture goes before the new one is read, so the two need not fit in memory together.
  FreeShownBitmap(data);
  data.x.position = data.y.position = 0;
  return ReplaceShownBitmap(data, [&](BitmapHandle* bitmap) {
    TRY(TR_LoadBitmap(name.data(), bitmap, 0, data.style & BWS_RGBORDER ? ORDER_RGB : ORDER_BGR));
    return data.style & BWS_FIXEDPALETTE ? ConvertToFixedPalette(*bitmap) : SUCCESS;
  });
}

// From the clipboard or a scanner.
template <auto Source>
LRESULT TakeFrom(BitmapWindowData& data, LPARAM) {
  FreeShownBitmap(data);
  return ReplaceShownBitmap(data, [&](BitmapHandle* bitmap) { return Source(data.window, bitmap); });
}

// The source may be the shown bitmap itself, which therefore goes only afterwards.
LRESULT CopyBitmap(BitmapWindowData& data, LPARAM source) {
  return ReplaceShownBitmap(
      data, [&](BitmapHandle* copy) { return TR_CopyBitmap(copy, reinterpret_cast<BitmapHandle*>(source)); });
}

// Copies the handle record, not the pixels, and frees nothing. With zero it only clears the
// allocated flag, after which painting and the queries treat the window as empty.
LRESULT SetBitmap(BitmapWindowData& data, LPARAM bitmap) {
  if (bitmap) {
    data.bitmap = RecordAt<BitmapHandle>(bitmap);
  } else {
    data.bitmap.Flags &= ~BMF_ALLOCATED;
  }
  data.x.position = data.y.position = 0;
  return SUCCESS;
}

LRESULT Free(BitmapWindowData& data, LPARAM) {
  FreeShownBitmap(data);
  // GetInfo reports these fields without asking whether a bitmap is allocated, so they are cleared
  // for it to answer 0 by 0.
  data.bitmap.Width = data.bitmap.Height = 0;
  return SUCCESS;
}

// ---- Questions ----

LRESULT GetInfo(BitmapWindowData& data, LPARAM info) {
  RecordAt<WindowInfoParams>(info) = {sizeof(WindowInfoParams), data.bitmap.Width, data.bitmap.Height,
                                      data.bitmap.BitsPerPixel};
  return SUCCESS;
}

LRESULT GetPalette(BitmapWindowData& data, LPARAM) {
  return IsAllocated(&data.bitmap) ? reinterpret_cast<LRESULT>(PaletteInForce(data.bitmap)) : 0;
}

// The address is that of the window's own record, not of a copy, so what the sender changes
// through it changes the shown bitmap.
LRESULT GetBitmap(BitmapWindowData& data, LPARAM) {
  return IsAllocated(&data.bitmap) ? reinterpret_cast<LRESULT>(&data.bitmap) : 0;
}

// ---- The view ----

LRESULT SetStyle(BitmapWindowData& data, LPARAM style) {
  constexpr DWORD kBars = WS_HSCROLL | WS_VSCROLL;
  data.style = static_cast<DWORD>(style);
  // The scroll bar bits are kept as the window has them now. Asking for WS_VSCROLL is thus
  // recorded in `data.style` but does not by itself put a bar on the window.
  SetWindowLongA(data.window, GWL_STYLE, (data.style & ~kBars) | (RealStyle(data.window) & kBars));
  return SUCCESS;
}

// Gives up a rectangle fixed by SetDisplayRect and answers with the previous zoom. Only the low
// word of the parameter counts.
LRESULT SetZoom(BitmapWindowData& data, LPARAM percent) {
  data.display_rect_fixed = false;
  return std::exchange(data.zoom, LOWORD(percent));
}

LRESULT ZoomAt(BitmapWindowData& data, LPARAM params) {
  // Read first, because zooming may change it and the sender is owed the old value.
  const int before = data.zoom;
  ZoomAboutPoint(data, RecordAt<WindowZoomParams>(params));
  return before;
}

LRESULT SetDisplayRect(BitmapWindowData& data, LPARAM rect) {
  data.display_rect = RecordAt<RECT>(rect);
  data.display_rect_fixed = true;
  // A scroll position is the negated corner: left -40 means position 40. Negating in 64 bits and
  // clamping copes with the lowest LONG, whose negation does not fit in 32 bits.
  data.x.position = ClampToLong(-int64_t{data.display_rect.left});
  data.y.position = ClampToLong(-int64_t{data.display_rect.top});
  return SUCCESS;
}

LRESULT SetSourceClip(BitmapWindowData& data, LPARAM rect) {
  // The rectangle is copied, so the sender's may go once the message returns; zero removes the
  // clip.
  data.source_clip = rect ? std::optional(RecordAt<RECT>(rect)) : std::nullopt;
  return SUCCESS;
}

// Raises flags but never lowers them, so a change already pending survives. With both words zero
// the message still repaints, through its kPixels entry.
LRESULT Update(BitmapWindowData& data, LPARAM changes) {
  if (LOWORD(changes)) data.size_changed = true;
  if (HIWORD(changes)) data.palette_changed = true;
  return SUCCESS;
}

// ---- Operations ----

// Calls an operation on the shown bitmap, with an argument from each of the readers of lParam.
template <auto Operation, auto... Readers>
LRESULT Call(BitmapWindowData& data, [[maybe_unused]] LPARAM lparam) {
  // The readers expand in order into the arguments after the bitmap. For BWM_SIZE, with Low and
  // High, an lParam of 0x00C80140 calls TR_SizeBitmap(&data.bitmap, 320, 200).
  return Operation(&data.bitmap, Readers(lparam)...);
}

// Zero-extends, so 0xFFFF reads as 65535; amounts that may be negative go through SignedLow
// instead.
constexpr int Low(LPARAM value) { return LOWORD(value); }
constexpr int High(LPARAM value) { return HIWORD(value); }
constexpr UINT_PTR Whole(LPARAM value) { return value; }

LRESULT Rotate(BitmapWindowData& data, LPARAM lparam) {
  const int result = TR_RotateBitmap(&data.bitmap, SignedLow(lparam), High(lparam));
  // The table lists rotation as a change of pixels only, so the case where the high word is set
  // has to flag the new size here.
  if (High(lparam)) data.size_changed = true;
  return result;
}

LRESULT Shear(BitmapWindowData& data, LPARAM lparam) {
  const auto& params = RecordAt<WindowShearParams>(lparam);
  return TR_ShearBitmap(&data.bitmap, params.Angle, params.Horizontal, params.FillColor);
}

LRESULT ChangeDepth(BitmapWindowData& data, LPARAM lparam) {
  // The leading size tells the two records apart. HasSize has already refused other sizes, so
  // whatever is not the plain record is the one with a palette.
  if (RecordAt<UINT>(lparam) == sizeof(WindowColorResParams)) {
    const auto& params = RecordAt<WindowColorResParams>(lparam);
    data.bitmap.DitherMethod = params.DitherMethod;
    return TR_ColorResolution(&data.bitmap, params.BitsPerPixel, params.Flags, nullptr, nullptr);
  }
  const auto& params = RecordAt<WindowColorResPaletteParams>(lparam);
  // The shown bitmap is both source and destination. This record brings no dither method, so the
  // bitmap keeps the one it has.
  return TR_ColorResBitmap(&data.bitmap, &data.bitmap, params.BitsPerPixel, params.Flags, params.Palette,
                           params.Colors, nullptr, nullptr);
}

LRESULT Save(BitmapWindowData& data, LPARAM lparam) {
  const auto& params = RecordAt<WindowSaveParams>(lparam);
  const FileName name = ReadFileName(params.FileName, sizeof params.FileName);
  return TR_SaveBitmap(name.data(), &data.bitmap, params.Format, params.BitsPerPixel, params.Quality);
}

// Answers with a device context, or NULL on failure, which is why the table refuses a bad record
// with 0 and not an error code. After the last page the context has been deleted, and the value
// then only tells success.
LRESULT Print(BitmapWindowData& data, LPARAM lparam) {
  const auto& params = RecordAt<WindowPrintParams>(lparam);
  return reinterpret_cast<LRESULT>(TR_PrintBitmapExt(params.Dc, &data.bitmap, params.X, params.Y,
                                                     params.Width, params.Height, params.LastPage));
}

LRESULT CopyToClipboard(BitmapWindowData& data, LPARAM) {
  return TR_CopyToClipboard(data.window, &data.bitmap);
}

LRESULT SelectScanner(BitmapWindowData& data, LPARAM) { return TR_TwainSelect(data.window); }

// ---- The table ----

template <UINT... Sizes>
bool HasSize(WPARAM, LPARAM record) {
  // The null test comes first, since the size is read from the record itself.
  return record && ((RecordAt<UINT>(record) == Sizes) || ...);
}

bool IsGiven(WPARAM, LPARAM record) { return record; }
bool AsksForInfo(WPARAM size, LPARAM record) { return record && size <= sizeof(WindowInfoParams); }

// What a message leaves to do. Any but kNothing ends in a refresh.
enum Changes { kNothing = 0, kPixels = 1, kSize = 2, kPalette = 4, kImage = kSize | kPalette };

// A null `accepts` lets any parameters through. When it turns a message down, `refusal` is the
// answer and neither the command nor a refresh runs.
struct Command {
  UINT message;
  LRESULT (*run)(BitmapWindowData&, LPARAM);
  Changes changes;
  bool (*accepts)(WPARAM, LPARAM) = nullptr;
  LRESULT refusal = ERR_INVALID_PARAMETER;
};

// The search takes the first match, so a message should appear once; the order is otherwise free.
// AsksForInfo can read wParam as a size only because its entry is kNothing: for the others wParam
// goes on to the refresh.
constexpr Command kCommands[] = {
    {BWM_LOAD, Load, kImage, HasSize<sizeof(WindowLoadParams), kShortLoadParamsSize>},
    {BWM_SAVE, Save, kNothing, HasSize<sizeof(WindowSaveParams)>},
    {BWM_FREE, Free, kImage},
    {BWM_FLIP, Call<TR_FlipBitmap>, kPixels},
    {BWM_ROTATE, Rotate, kPixels},
    {BWM_INTENSITY, Call<TR_ChangeBitmapIntensity, SignedLow>, kPalette},
    {BWM_REVERSE, Call<TR_ReverseBitmap>, kPixels},
    {BWM_GETINFO, GetInfo, kNothing, AsksForInfo},
    {BWM_GETPALETTE, GetPalette, kNothing},
    {BWM_SETSTYLE, SetStyle, kSize},
    {BWM_GETBITMAP, GetBitmap, kNothing},
    {BWM_SETBITMAP, SetBitmap, kImage},
    {BWM_AVERAGE, Call<TR_AverageFilterBitmap, Low>, kPixels},
    {BWM_MEDIAN, Call<TR_MedianFilterBitmap, Low>, kPixels},
    {BWM_CONTRAST, Call<TR_ChangeBitmapContrast, SignedLow>, kPalette},
    {BWM_HUE, Call<TR_ChangeBitmapHue, SignedLow>, kPalette},
    {BWM_SATURATION, Call<TR_ChangeBitmapSaturation, SignedLow>, kPalette},
    {BWM_GRAYSCALE, Call<TR_GrayScaleBitmap>, kPalette},
    {BWM_HALFTONE, Call<TR_HalfToneBitmap, SignedLow>, kPalette},
    {BWM_HISTOEQUALIZE, Call<TR_HistoEqualizeBitmap>, kPalette},
    {BWM_INVERT, Call<TR_InvertBitmap>, kPalette},
    {BWM_SPATIALFILTER, Call<TR_SpatialFilterBitmap, Whole>, kPixels},
    {BWM_MOSAIC, Call<TR_MosaicBitmap, Low>, kPixels},
    {BWM_POSTERIZE, Call<TR_PosterizeBitmap, Low>, kPalette},
    {BWM_SETZOOM, SetZoom, kSize},
    {BWM_SIZE, Call<TR_SizeBitmap, Low, High>, kSize},
    {BWM_COLORRES, ChangeDepth, kPalette,
     HasSize<sizeof(WindowColorResParams), sizeof(WindowColorResPaletteParams)>},
    {BWM_SHARPEN, Call<TR_SharpenBitmap, SignedLow>, kPixels},
    {BWM_SETDISPLAYRECT, SetDisplayRect, kSize, IsGiven},
    {BWM_COPYTOCLIPBOARD, CopyToClipboard, kNothing},
    {BWM_PASTE, TakeFrom<TR_CopyFromClipboard>, kImage},
    {BWM_COPYBITMAP, CopyBitmap, kImage},
    {BWM_TWAINSELECT, SelectScanner, kPixels},
    {BWM_TWAINACQUIRE, TakeFrom<TR_TwainAcquire>, kImage},
    {BWM_UPDATE, Update, kPixels},
    {BWM_SETSRCCLIP, SetSourceClip, kPixels},
    {BWM_ZOOMAT, ZoomAt, kSize, IsGiven},
    {BWM_ADDNOISE, Call<TR_AddBitmapNoise, Low, High>, kPixels},
    {BWM_CLEAR, Call<TR_ClearBitmap>, kPixels},
    {BWM_FILL, Call<TR_FillBitmap, Whole>, kPixels},
    {BWM_GAMMA, Call<TR_GammaCorrectBitmap, Low>, kPalette},
    {BWM_RESAMPLE, Call<TR_ResampleBitmap, SignedLow, SignedHigh>, kSize},
    {BWM_SHEAR, Shear, kSize, HasSize<sizeof(WindowShearParams)>},
    {BWM_INTENSITYDETECT, Call<TR_IntensityDetectBitmap, Low, High>, kPalette},
    {BWM_BINARYFILTER, Call<TR_BinaryFilterBitmap, Whole>, kPixels},
    {BWM_DESKEW, Call<TR_DeskewBitmap>, kPixels},
    {BWM_DESPECKLE, Call<TR_DespeckleBitmap>, kPixels},
    {BWM_PRINT, Print, kPixels, HasSize<sizeof(WindowPrintParams)>, 0},
};

}  // namespace

std::optional<LRESULT> RunCommand(BitmapWindowData& data, UINT message, WPARAM wparam, LPARAM lparam) {
  const Command* command = std::ranges::find(kCommands, message, &Command::message);
  // No result sends the message on to the default window processing.
  if (command == std::end(kCommands)) return std::nullopt;
  if (command->accepts && !command->accepts(wparam, lparam)) return command->refusal;

  const LRESULT result = command->run(data, lparam);
  // The flags are only ever raised, which keeps those that a command such as Rotate or Update has
  // set itself. They are raised whatever `result` says, because a failed load or paste has still
  // replaced the bitmap.
  if (command->changes & kSize) data.size_changed = true;
  if (command->changes & kPalette) data.palette_changed = true;
  // Comes last, so that the refresh sees both flags.
  if (command->changes != kNothing) RefreshBitmapWindow(data, wparam);
  return result;
}

}  // namespace truv

/*
 * Defines the fuzz targets, each a name, a function that feeds one input to the library and a
 * maker of seeds. Run carries out a target under limits on time and allocation, then puts the
 * library's global settings back and checks that nothing stayed allocated. Most targets read their
 * settings from the input's last bytes through Choices, so the same input always takes the same
 * path. Rows go to a RowTaker, which reads every byte, counts the rows and stops costly images. A
 * refusal by the library is an ordinary result, while a broken promise ends the program through
 * Abort.
 */
#include "tests/fuzz/targets.h"

#include <sys/time.h>
#include <zlib.h>

#include <csignal>

#include "codec/jpeg/kernels.h"
#include "display/dib.h"
#include "formats/memory_file.h"
#include "tests/fuzz/seeds.h"
#include "tests/standin/standin.h"
#include "tests/support/pictures.h"

namespace truv::fuzz {
namespace {

using test::Bitmap;

// 64 MiB. Run sets this before each input, which also undoes the lower limit that LoadTiffJpeg
// leaves behind.
constexpr size_t kLargestAllocation = 64 << 20;
constexpr int kMostSeconds = 2;

// A few bytes can describe a huge image. Rows are taken only up to this many pixels, and only a smaller image
// is stored, converted or resized, since much of that happens before a callback can stop it.
constexpr int64_t kMostPixels = 1 << 19;
// Keeps narrow but very high images from passing as cheap. Up to a width of 256, the limit is
// reached at 2048 rows.
constexpr int kLeastRowCost = 256;  // in pixels
// The callbacks' own result, by which Stream tells its deliberate stop from an error of the
// library.
constexpr int kStopped = -1000;

[[noreturn]] void Abort(const char* reason) {
  std::fprintf(stderr, "Fuzz target: %s\n", reason);
  std::abort();
}

// ---- Settings and arguments ----

// Gives an input's bytes from the end, and zeros once they are used up.
struct Choices {
  Input rest;

  // The byte nearest the end becomes the highest, so an input ending in 1, 2 gives 0x0201 for two
  // bytes. If the input runs out, the value is made of the bytes there were. Four bytes can give a
  // negative number.
  int Number(int bytes = 1) {
    uint32_t value = 0;
    for (; bytes > 0 && !rest.empty(); --bytes, rest = rest.first(rest.size() - 1)) {
      value = value << 8 | rest.back();
    }
    return static_cast<int>(value);
  }

  // Uses up one byte. A value listed twice comes up about twice as often.
  int OneOf(std::initializer_list<int> values) { return values.begin()[Number() % values.size()]; }
};

// The library keeps this number for later loads, so Run sets it back to 0.
void SelectPage(int number) {
  const FileOptions options = {.PageNumber = number};
  TR_SetTIFFOption(&options);
}

void ChoosePage(Choices& choose) { SelectPage(choose.OneOf({0, 1, 2, 3, 50, INT32_MAX})); }

// The widest JPEG kernels that this processor has, or narrower ones, so that the kernels which other
// processors take are fuzzed here too.
void ChooseKernels(Choices& choose) {
  using enum jpeg::Kernels;
  // An input that has run out gives 0 and so takes the widest kernels.
  constexpr jpeg::Kernels kKinds[] = {kAvx2, kSse2, kPlain};
  jpeg::g_widest_kernels = kKinds[choose.Number() % std::size(kKinds)];
}

struct Request {
  int bpp;  // 0 for the file's
  int order;
  UINT flags;
  int width, height;  // 0 for the file's
  int alignment;
};

// The order in which the bytes are taken is part of what a stored input means. Another call in
// between, or a new value in a list, changes the settings that existing cases lead to.
Request ChooseRequest(Choices& choose) {
  ChoosePage(choose);
  TR_DefaultDithering(choose.Number() % (DITHER_ORDERED + 1));
  // Half the bytes ask for the file's own size: up to 128 gives 0, 200 gives 72 and 255 gives 127.
  const auto size = [&] { return std::max(choose.Number() - 128, 0); };
  // The braces guarantee that the fields are chosen from first to last.
  const Request request = {choose.OneOf({0, 0, 1, 4, 8, 16, 24, 32}),
                           choose.OneOf({ORDER_ANY, ORDER_RGB, ORDER_BGR}),
                           static_cast<UINT>(choose.Number() % (2 * LOAD_GIF_WHOLE)),
                           size(),
                           size(),
                           choose.OneOf({0, 1, 4, 7})};
  ChooseKernels(choose);
  return request;
}

// 64 bits, since width and height come from the file and their product may not fit an int.
int64_t Cost(int width, int height) { return int64_t{std::max(width, kLeastRowCost)} * height; }

// Changes the request only for an image above the limit. That one is then taken at its own size
// and depth, row by row, so that the callback can stop it.
void FitToImage(Request& request, int width, int height) {
  if (Cost(width, height) <= kMostPixels) return;
  request.bpp = request.width = request.height = 0;
  request.flags &= ~(LOAD_ALLOCATE | LOAD_GIF_WHOLE | LOAD_FIXED_PALETTE);
}

// ---- Taking rows ----

// Lets the sanitizer check every byte.
void Touch(const void* bytes, size_t count) {
  uint8_t copy[4096];
  // Goes in steps of 4096 bytes with a shorter last one: 10000 bytes are read as 4096, 4096 and
  // 1808.
  for (size_t at = 0; at < count; at += sizeof copy) {
    std::memcpy(copy, static_cast<const uint8_t*>(bytes) + at, std::min(count - at, sizeof copy));
  }
}

// The conversion has to read the pixels. That it may fail is accepted, but a DIB that it returns
// is ours to free.
void Touch(BitmapHandle& bitmap) {
  if (const HGLOBAL dib = TR_ConvertToDIB(&bitmap)) GlobalFree(dib);
}

struct RowTaker {
  static int WINAPI Take(BitmapHandle* bitmap, void* rows, int count, void* user) {
    RowTaker& self = *static_cast<RowTaker*>(user);
    // Counts before it compares, so a last group that is too large is caught: for 21 rows in
    // groups of 5, the fifth call must bring 1, as 25 would be too many.
    if (count < 1 || (self.rows += count) > bitmap->Height) Abort("rows that the image does not have");
    Touch(rows, (self.stride ? self.stride : bitmap->BytesPerLine) * count);
    // Checked after the rows have been read, so even the call that goes over the limit has its
    // bytes looked at.
    return Cost(bitmap->Width, self.rows) > kMostPixels ? kStopped : SUCCESS;
  }

  // Returns the loader's result.
  int Finish(int result, const BitmapHandle& bitmap) const {
    // The bitmap comes by reference, so this is the height that the load has set. A load that
    // failed or was stopped may have delivered fewer rows.
    if (result == SUCCESS && rows != bitmap.Height) Abort("success without all the rows");
    return result;
  }

  size_t stride = 0;  // where it is not BytesPerLine
  int rows = 0;
};

// ---- Loading ----

using LoadFile = decltype(TR_LoadBMPFile);
using Loader = int(Input, Request);

LONG SizeOf(Input input) { return static_cast<LONG>(input.size()); }

int LoadAnyFormat(Input input, Request request) {
  FileInfoRecord info;
  // The size must be known before the request is settled, and a file that cannot be identified
  // goes no further.
  TRY(TR_FileInfoMemory(input.data(), &info, SizeOf(input)));
  FitToImage(request, info.Width, info.Height);
  Bitmap bitmap;
  RowTaker taker;
  return taker.Finish(TR_LoadMemory(input.data(), &bitmap, request.bpp, request.order, request.flags,
                                    RowTaker::Take, &taker, SizeOf(input)),
                      bitmap);
}

// A format's own function also reads files that would not be identified, so only it can tell the size.
template <LoadFile& Load>
int Stream(Input input, Request request) {
  // Makes kDummyName stand for the input during both loads below.
  const VirtualFile file(input.data(), SizeOf(input));
  Bitmap image;
  const LoadRowCallback stop = [](BitmapHandle*, void*, int, void*) { return kStopped; };
  // Even the first row is converted before the callback sees it, so a huge one is left to LoadAnyFormat.
  standin::LimitAllocationSize(4 * kMostPixels);
  // The first of two loads. It stops at the first rows, by which time the image has its width and
  // height.
  const int result = Load(kDummyName, &image, stop, 32, nullptr);
  standin::LimitAllocationSize(kLargestAllocation);
  // Without a stop no rows came, so there is no size to go by and nothing more to load.
  if (result != kStopped) return result;
  FitToImage(request, image.Width, image.Height);

  Bitmap bitmap;
  if (request.flags & LOAD_ALLOCATE) {
    TR_CreateBitmap(&bitmap, STORAGE_AUTO, request.width, request.height, 32, ORDER_BGR, nullptr,
                    VIEW_TOP_DOWN);
  }
  bitmap.Width = request.width;
  bitmap.Height = request.height;
  bitmap.Order = request.order;
  if (request.flags & LOAD_FIXED_PALETTE) bitmap.Flags |= BMF_FIXED_PALETTE;
  RowTaker taker;
  // Here 0 does not stand for the file's depth, so it becomes 24.
  return taker.Finish(Load(kDummyName, &bitmap, RowTaker::Take, request.bpp ? request.bpp : 24, &taker),
                      bitmap);
}

int Decompress(Input input, Request request) {
  // The result of the next call is ignored. If it fails, the size stays 1 x 1 and the decompressor
  // still gets the input.
  FileInfoRecord info = {.Width = 1, .Height = 1};
  TR_FileInfoMemory(input.data(), &info, SizeOf(input));
  FitToImage(request, info.Width, info.Height);
  // Depths of 0 and 1 become 24. Rows arrive with 24 bits per pixel where 16 are asked for, and
  // with at least 8 otherwise.
  const int bpp = request.bpp > 1 ? request.bpp : 24, row_bpp = bpp == 16 ? 24 : std::max(bpp, 8);
  TR_SetGrayFixedPalette(request.flags & LOAD_FIXED_PALETTE);
  TR_SetCallbackLine(1 + 5 * request.alignment);
  Bitmap bitmap;
  bitmap.Order = request.order == ORDER_BGR ? ORDER_BGR : ORDER_RGB;
  // This way delivers no rows, so there is nothing for a RowTaker to count. With 4 bits the
  // request goes on to the callback instead.
  if (request.flags & LOAD_ALLOCATE && bpp > 4) {
    return TR_DecompressBitmapMemory(input.data(), &bitmap, bpp, SizeOf(input));
  }
  bitmap.Width = request.width ? request.width : info.Width;
  bitmap.Height = request.height ? request.height : info.Height;
  // Must match the rows as delivered, or Touch would read too little or too much. A width of 37 at
  // 24 bits has 111 bytes, which an alignment of 4 makes 112.
  RowTaker taker = {
      static_cast<size_t>(RoundUp(PackedRowBytes(bitmap.Width, row_bpp), std::max(request.alignment, 1)))};
  return taker.Finish(TR_DecompressMemory(input.data(), &bitmap, RowTaker::Take, bpp, &taker,
                                          request.alignment, SizeOf(input)),
                      bitmap);
}

// Loads the file by way of identifying it, and then by the format's own function if there is one.
int LoadBothWays(Input input, Loader* own) {
  Choices choose = {input};
  const Request request = ChooseRequest(choose);
  const int result = LoadAnyFormat(input, request);
  // Runs even if the first way failed, as a format's own function may take what was not
  // identified. Both get a copy of the request, so what one changes does not reach the other. The
  // first failure is the one returned.
  const int own_result = own ? own(input, request) : SUCCESS;
  return result == SUCCESS ? own_result : result;
}

// Tiles that lie side by side are decoded before any row is delivered, so only memory limits that work.
int LoadTiffJpeg(Input input) {
  // 2 MiB, which stays in force until Run sets its limit for the next input.
  standin::LimitAllocationSize(4 * kMostPixels);
  return LoadBothWays(input, Decompress);
}

// A fuzzer cannot guess checksums.
int LoadPng(Input input) {
  constexpr size_t kSignatureSize = 8, kFieldSize = 4;
  Bytes file(input.begin(), input.end());
  // A chunk has a length, a type, the data and a checksum. Asking for 12 bytes here ensures that
  // at least 8 are left after the length, so the subtraction below cannot wrap around.
  for (size_t at = kSignatureSize; at + 3 * kFieldSize <= file.size();) {
    size_t length = 0;
    for (size_t i = 0; i < kFieldSize; ++i) length = length << 8 | file[at++];
    if (length > file.size() - at - 2 * kFieldSize) break;
    // The sum covers the type and the data but not the length.
    const uLong sum = crc32(0, &file[at], kFieldSize + length);
    at += kFieldSize + length;
    for (const int shift : {24, 16, 8, 0}) file[at++] = static_cast<uint8_t>(sum >> shift);
  }
  // Taken from the input as it came. The end of the repaired copy may be a checksum that was just
  // computed, which would fix the choices.
  Choices choose = {input};
  return LoadAnyFormat(file, ChooseRequest(choose));
}

// The stand-in has nothing to play a metafile on, so at best a load gets as far as that.
int LoadMetafile(Input input) {
  // Its result does not count. The call below decides, and there getting as far as the playing is
  // success.
  LoadBothWays(input, nullptr);
  const VirtualFile file(input.data(), SizeOf(input));
  Choices choose = {input};
  const int width = choose.OneOf({0, 1, 640}), height = choose.OneOf({0, 1, 480});
  Bitmap bitmap;
  const int result = TR_LoadWMFBitmap(kDummyName, &bitmap, width, height);
  return result == ERR_NOT_SUPPORTED ? SUCCESS : result;
}

// Global because the callback that hands it out captures nothing.
LoadInfoRecord g_fax_description;

int LoadHeaderlessFax(Input input) {
  Choices choose = {input};
  // Read from the end as format, width, height, offset and flags, the layout that
  // HeaderlessFaxSeeds appends in reverse.
  g_fax_description = {.Format = choose.OneOf({FMT_FAX_G3_1D, FMT_FAX_G3_2D, FMT_FAX_G4}),
                       .Width = choose.Number(4),
                       .Height = choose.Number(4),
                       .BitsPerPixel = 1,
                       .DataOffset = choose.OneOf({0, 0, 1, 100, -1}),
                       .Flags = static_cast<UINT>(choose.Number())};
  // Stays registered until Run takes it away.
  TR_SetLoadInfoCallback([](int, LoadInfoRecord* info) {
    *info = g_fax_description;
    return SUCCESS;
  });
  return LoadAnyFormat(input, ChooseRequest(choose));
}

Seeds HeaderlessFaxSeeds() {
  Seeds seeds = SavedSeeds({{FMT_FAX_G3_1D}, {FMT_FAX_G3_2D}, {FMT_FAX_G4}});
  for (uint8_t coding = 0; Bytes & seed : seeds) {
    // Choices reads this backwards: the coding first, then 0, 0, 0, 37 as the width and 0, 0, 0,
    // 21 as the height. The coding counts 0, 1, 2 in step with the three formats saved above.
    seed.insert(seed.end(), {LIF_TOP_DOWN, 0, kSeedHeight, 0, 0, 0, kSeedWidth, 0, 0, 0, coding++});
  }
  return seeds;
}

// ---- The other ways in ----

int ReadStamp(Input input) {
  const VirtualFile file(input.data(), SizeOf(input));
  Bitmap stamp;
  TRY(TR_GetCompressFileStamp(kDummyName, &stamp));
  Touch(stamp);
  return SUCCESS;
}

int ReadComment(Input input) {
  const VirtualFile file(input.data(), SizeOf(input));
  Choices choose = {input};
  ChoosePage(choose);
  // From 0 to 255 bytes, so buffers that are empty or too short for the comment are tried as well.
  std::vector<char> text(choose.Number());
  const int count =
      TR_ReadFileComment(kDummyName, choose.Number() % (CMT_SOFTWARE + 1), text.data(), text.size());
  // The search for the closing zero is itself a check, since it would leave the buffer if there
  // were none.
  if (count > 0 && !text.empty()) Touch(text.data(), std::strlen(text.data()));
  return count > 0 ? SUCCESS : count;
}

// Gives the empty file called kDummyName its contents.
void FillWith(Input input) {
  // Needs a VirtualFile already in force, as nothing is opened here.
  if (!input.empty()) g_io.write(0, input.data(), input.size());
}

int Append(Input input, int format) {
  const VirtualFile file;
  FillWith(input);
  // Goes on only if the library took the input as a file to which a page can be added.
  TRY(AppendPage(format, 1));
  SelectPage(INT32_MAX);
  // Loads the grown file from a copy. The fields not named are 0, which asks for the file's own
  // depth and size and sets no flags.
  return LoadAnyFormat(Bytes(file.data, file.data + file.size), {.order = ORDER_ANY});
}

// The converters take all of the source before they create the target, so one file serves as both.
int Convert(Input input) {
  const VirtualFile file;
  FillWith(input);
  FileInfoRecord info;
  TRY(TR_FileInfo(kDummyName, &info));
  // A conversion has no callback that could stop it, so the limit is lower: 65536 pixels, or 256 x
  // 256.
  if (Cost(info.Width, info.Height) > kMostPixels / 8) return ERR_BAD_SIZE;
  Choices choose = {input};
  const int type = choose.Number() % (CMP_TIFJ_2X1 + 1), quality = std::max(choose.Number(), 2);
  ChooseKernels(choose);
  switch (info.Format) {
    case FMT_BMP: return TR_CompressBMP(kDummyName, kDummyName, type, quality, 0);
    case FMT_GIF: return TR_CompressGIF(kDummyName, kDummyName, type, quality, 0);
    case FMT_PCX: return TR_CompressPCX(kDummyName, kDummyName, type, quality, 0);
    case FMT_TIFF: return TR_CompressTIF(kDummyName, kDummyName, type, quality, 0);
    case FMT_TGA: return TR_CompressTGA(kDummyName, kDummyName, type, quality, 0, choose.Number() % 2);
    case FMT_JFIF: return TR_DecompressBMP(kDummyName, kDummyName, choose.OneOf({4, 5, 24}));
    default: return TR_CompressALL(kDummyName, kDummyName, type, quality, 0);
  }
}

Seeds ConvertSeeds() {
  return SavedSeeds({{FMT_BMP, {8, 24}},
                     {FMT_GIF, {8}},
                     {FMT_PCX, {24}},
                     {FMT_TIFF, {16}},
                     {FMT_TGA, {32}},
                     {FMT_JFIF, {8, 24}, 90},
                     {FMT_RAS, {1, 4}}});
}

// Gives what is left if that is less than asked for: with 10 bytes left and 64 wanted, it copies
// 10 and leaves the rest of the buffer as it was.
int WINAPI Supply(void* buffer, UINT count, void* user) {
  Input& rest = *static_cast<Input*>(user);
  const Input part = rest.first(std::min<size_t>(count, rest.size()));
  std::ranges::copy(part, static_cast<uint8_t*>(buffer));
  rest = rest.subspan(part.size());
  return SUCCESS;
}

int DecompressLossless(Input input) {
  FileInfoRecord info;
  TRY(TR_FileInfoMemory(input.data(), &info, SizeOf(input)));
  // The decoder is never told where a stream ends, so it is for the caller to see that it is all there.
  if (info.Format != FMT_LOSSLESS_STREAM || info.HeaderSize > info.SizeDisk) return ERR_READ;
  // Bounds the row buffer below, which for 5 rows of 65535 pixels at 3 bytes takes 983025 bytes.
  if (info.Width > UINT16_MAX) return ERR_BAD_SIZE;
  Choices choose = {input};
  const int rows_per_call = choose.OneOf({1, 2, 5});
  // From 1 to 256 bytes, so that the decoder has to ask for more in the middle of its data.
  Bytes buffer(1 + choose.Number()), user_data(info.HeaderSize);
  Bytes rows(rows_per_call * info.Width * (info.BitsPerPixel == 24 ? 3 : 1));
  BitmapHandle image = {.Width = info.Width, .Height = info.Height, .BitsPerPixel = info.BitsPerPixel};
  // Supply moves the start of `input` forward from here on, so the choices have to be made before.
  int result = TR_StartDecompressData(&image, Supply, buffer.size(), buffer.data(), rows.size(), nullptr,
                                      user_data.data(), &input);
  for (int y = 0; result == SUCCESS && y < info.Height; y += rows_per_call) {
    // The cost is that of the rows already decoded, so the first call is always made.
    result = Cost(info.Width, y) > kMostPixels / 16 ? kStopped : TR_DecompressData(rows.data());
  }
  TR_EndDecompressData();
  return result;
}

int ImportDib(Input input) {
  // The next line reads the last byte, which an empty input does not have.
  if (input.empty()) return ERR_INVALID_PARAMETER;
  if (input.back() % 2) standin::SetSystem(standin::System::kWin32s);
  const HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, input.size());
  std::ranges::copy(input, static_cast<uint8_t*>(GlobalLock(dib)));
  GlobalUnlock(dib);
  Bitmap pasted, adopted;
  // Comes before TR_ChangeFromDIB, which may take the handle over.
  BitmapFromClipboardDib(pasted, dib);
  const int result = TR_ChangeFromDIB(&adopted, dib);
  // After a success the handle belongs to `adopted`. After a failure it is still ours, and Run
  // would abort if it were left.
  if (result != SUCCESS) GlobalFree(dib);
  Touch(pasted);
  Touch(adopted);
  return result;
}

// ---- The table ----

Target Format(const char* name, Loader* own, const std::vector<Variant>& variants) {
  // The lambdas copy the variants, as they run long after the caller's list is gone. Without a
  // function of its own, a format is loaded only by way of identifying it.
  return {name, [=](Input input) { return LoadBothWays(input, own); }, [=] { return SavedSeeds(variants); }};
}

Target Appending(const char* name, int format) {
  return {name, [=](Input input) { return Append(input, format); },
          [=] {
            // One file with a single page and one with three, so pages are added to both kinds.
            return SavedSeeds({{format}, {.format = format, .pages = 3}});
          }};
}

// A name is what --target= takes and what a stored case starts with, up to its first dash, so it
// must not contain a dash.
std::vector<Target> MakeTargets() {
  const std::vector gray_and_color = {8, 24}, common = {1, 4, 8, 24}, tiff = {1, 4, 8, 16, 24};
  return {
      Format("own", Decompress,
             {{FMT_CMP, gray_and_color, 5}, {FMT_CMP, {24}, 30}, {FMT_CMP, {24}, 70}, {FMT_CMP, {24}, 200}}),
      Format(
          "1bit", nullptr,
          {{FMT_CMP_1BIT, {1}, 0}, {FMT_CMP_1BIT, {1}, 1}, {FMT_CMP_1BIT, {1}, 2}, {FMT_CMP_1BIT, {1}, 3}}),
      Format("tiff", Stream<TR_LoadTIFFile>,
             {{FMT_TIFF, tiff},
              {FMT_TIFF_LZW, tiff},
              {FMT_TIFF_CCITT},
              {FMT_TIFF_G3_1D},
              {FMT_TIFF_G3_2D},
              {.format = FMT_TIFF_G4, .pages = 3}}),
      {"tiff_jpeg", LoadTiffJpeg,
       [] {
         return SavedSeeds(
             {{FMT_TIFF_JPEG, {24}, 90}, {FMT_TIFF_JPEG_2X1, {24}, 90}, {FMT_TIFF_JPEG_2X2, {24}, 90}});
       }},
      Format("tga", Stream<TR_LoadTGAFile>, {{FMT_TGA, {8, 16, 24, 32}}}),
      Format("bmp", Stream<TR_LoadBMPFile>,
             {{FMT_BMP, common}, {FMT_BMP_OS2, common}, {FMT_BMP_OS2_2, common}}),
      Format("pcx", Stream<TR_LoadPCXFile>, {{FMT_PCX, common}, {FMT_PCX, {1, 8}, 0, 3}}),
      Format("cals", Stream<TR_LoadCALSFile>, {{FMT_CALS}}),
      Format("gif", Stream<TR_LoadGIFFile>, {{FMT_GIF, {8}}}),
      {"png", LoadPng,
       [=] {
         return SavedSeeds({{FMT_PNG, common}});
       }},
      {"wmf", LoadMetafile,
       [=] {
         return SavedSeeds({{FMT_WMF, gray_and_color}});
       }},
      Format("eps", Stream<TR_LoadEPSFile>, {{FMT_EPS, {8}}}),
      Format("psd", nullptr, {{FMT_PSD, {1, 8, 24}}}),
      Format("jfif", Decompress,
             {{FMT_JFIF, gray_and_color, 90}, {FMT_JFIF_2X1, {24}, 90}, {FMT_JFIF_2X2, {24}, 20}}),
      Format("mac", Stream<TR_LoadMACFile>, {{FMT_MAC}}),
      Format("img", Stream<TR_LoadIMGFile>, {{FMT_IMG}}),
      Format("msp", Stream<TR_LoadMSPFile>, {{FMT_MSP}}),
      Format("wpg", Stream<TR_LoadWPGFile>, {{FMT_WPG, {1, 4, 8}}}),
      Format("ras", Stream<TR_LoadRASFile>, {{FMT_RAS, {1, 4, 8, 24, 32}}}),
      Format("pict", Stream<TR_LoadPCTFile>, {{FMT_PCT, common}}),
      Format("wfx", nullptr, {{FMT_WFX_G3}, {.format = FMT_WFX_G4, .pages = 3}}),
      Format("ioca", nullptr, {{FMT_ICA_G3_1D}, {FMT_ICA_G3_2D}, {FMT_ICA_G4}}),
      {"fax", LoadHeaderlessFax, HeaderlessFaxSeeds},
      {"stamp", ReadStamp, StampSeeds},
      {"comment", ReadComment, CommentSeeds},
      Appending("append_tiff", FMT_TIFF_G4),
      Appending("append_pcx", FMT_PCX),
      Appending("append_wfx", FMT_WFX_G4),
      {"convert", Convert, ConvertSeeds},
      {"lossless", DecompressLossless, LosslessSeeds},
      {"dib", ImportDib, DibSeeds},
  };
}

// Counts processor time, so that a busy machine raises no false alarm. 0 lifts the limit.
void LimitTime(int seconds) {
  std::signal(SIGPROF, [](int) { Abort("too slow"); });
  // With no interval set, the timer goes off once.
  const itimerval timer = {.it_value = {seconds}};
  setitimer(ITIMER_PROF, &timer, nullptr);
}

}  // namespace

const std::vector<Target>& Targets() {
  // Built at the first call and never changed, so the pointers that FindTarget gives out stay
  // good.
  static const std::vector<Target> targets = MakeTargets();
  return targets;
}

const Target* FindTarget(std::string_view name) {
  const auto found = std::ranges::find(Targets(), name, &Target::name);
  return found == Targets().end() ? nullptr : &*found;
}

int Run(const Target& target, Input input) {
  // Taken before the target runs, for the comparison at the end.
  const standin::Usage before = standin::Live();
  standin::LimitAllocationSize(kLargestAllocation);
  LimitTime(kMostSeconds);
  const int result = target.run(input);
  LimitTime(0);

  // These settings outlive the call. Left as they are, they would make the next input's result
  // depend on this one.
  SelectPage(0);
  jpeg::g_widest_kernels = jpeg::Kernels::kAvx2;
  TR_DefaultDithering(DITHER_ORDERED);
  TR_SetLoadInfoCallback(nullptr);
  TR_SetGrayFixedPalette(0);
  standin::Reset();
  // The target has returned, so its bitmaps and files are gone and whatever is still live was
  // leaked.
  if (standin::Live() != before) Abort("something was not freed");
  return result;
}

}  // namespace truv::fuzz

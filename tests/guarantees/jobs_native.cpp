/*
 * Builds the table of jobs as data: each entry joins a name and a closure over a Scene with the
 * depth, size and files that the scene needs. Building the table runs none of the jobs; a closure
 * does its work only when it is called with a scene. Results that are not bitmaps are gathered in
 * the scene's output, mostly through Keep, while bitmaps go to its `made` records. Most callbacks
 * return Answer(), so that a job can be stopped in the middle. Since closures outlive the function
 * that adds them, they hold copies of its locals or refer to static tables.
 */
#include "tests/guarantees/jobs.h"

#include <algorithm>
#include <cstring>

#include "tests/standin/devices.h"

// A job's call, in terms of the scene `s`.
#define CALL(...) [=](Scene& s) -> int { return __VA_ARGS__; }

namespace truv::test {
namespace {

using enum Leaves;
using Jobs = std::vector<Job>;

// ---- Callbacks, whose `user` is the scene ----

void Keep(void* scene, const void* data, size_t count) {
  // Grows the output first and then copies into its new tail, so the pieces of successive calls
  // follow one another. The scene comes as a void pointer because callbacks pass on their `user`
  // argument unchanged.
  Bytes& output = static_cast<Scene*>(scene)->output;
  output.resize(output.size() + count);
  std::memcpy(&output[output.size() - count], data, count);
}

// Rows lie BytesPerLine apart, but only the bytes filled by pixels are kept, not the padding. The
// division rounds down: 11 pixels of 24 bits give 33 bytes, while 11 pixels of 1 bit give 1 byte
// and leave out the last three pixels. The rows are kept before Answer() is asked, so the output
// includes those of the call that stops the job.
int WINAPI TakeRows(BitmapHandle* bitmap, void* rows, int count, void* scene) {
  for (int i = 0; i < count; ++i) {
    Keep(scene, static_cast<BYTE*>(rows) + i * bitmap->BytesPerLine,
         bitmap->Width * bitmap->BitsPerPixel / 8);
  }
  return Answer();
}

// The content depends on the row number alone, so each run of a job gets the same picture. memset
// uses the low byte of the product: row 6 is filled with 222, and row 7 with 259 - 256 = 3.
int WINAPI GiveRow(BitmapHandle* bitmap, void* buffer, int row, int, void*) {
  std::memset(buffer, row * 37, bitmap->BytesPerLine);
  return Answer();
}

int WINAPI TakeJpegBytes(BitmapHandle*, void* buffer, UINT count, void* scene) {
  Keep(scene, buffer, count);
  return Answer();
}

// Unlike TakeJpegBytes, this does not ask Answer(), so a lossless stream is never stopped from
// here.
int WINAPI TakeStreamBytes(void* buffer, UINT count, void* scene) {
  Keep(scene, buffer, count);
  return SUCCESS;
}

// Here the user pointer is the Bytes still unread, not the scene. Each call copies from the front
// and erases what it copied. With 250 bytes and a count of 100, three calls copy 100, 100 and 50;
// a further one leaves the buffer as it was and still returns SUCCESS.
int WINAPI GiveStreamBytes(void* buffer, UINT count, void* unread) {
  Bytes& bytes = *static_cast<Bytes*>(unread);
  const auto end = bytes.begin() + std::min<size_t>(count, bytes.size());
  std::copy(bytes.begin(), end, static_cast<BYTE*>(buffer));
  bytes.erase(bytes.begin(), end);
  return SUCCESS;
}

// ---- Jobs of several steps ----

int KeepBlock(Scene& s, HGLOBAL block, size_t size) {
  // Takes over the block: its bytes are copied before it is freed, and the caller must not use the
  // handle afterwards.
  Keep(&s, GlobalLock(block), size);
  GlobalFree(block);
  return SUCCESS;
}

int SaveToMemory(Scene& s, int format) {
  HGLOBAL block;
  LONG size;
  const int result = TR_SaveBitmapMemory(&block, &s.bitmap, format, 0, kQuality, &size);
  // The block and its size have no initial value, so they are read only after SUCCESS. After a
  // failure the job has nothing to free.
  return result == SUCCESS ? KeepBlock(s, block, size) : result;
}

int ToDib(Scene& s) {
  const HGLOBAL dib = TR_ConvertToDIB(&s.bitmap);
  // The conversion reports failure only by a null handle, which becomes kFailed. GlobalSize gives
  // the size of the whole block, which may be more than was asked for when it was allocated.
  return dib ? KeepBlock(s, dib, GlobalSize(dib)) : kFailed;
}

int ThroughDib(Scene& s) {
  const HGLOBAL dib = TR_ConvertToDIB(&s.bitmap);
  if (!dib) return kFailed;
  const int result = TR_ChangeFromDIB(s.made, dib);
  // The job frees the block only if TR_ChangeFromDIB fails. After a success it must not touch the
  // handle again, because the block is no longer its own.
  if (result != SUCCESS) GlobalFree(dib);
  return result;
}

int CompressJpegStream(Scene& s) {
  const Bytes rows(kWidth * 3 * 16, 99);
  BYTE buffer[100];
  int result = TR_StartCompressBuffer(&s.bitmap, TakeJpegBytes, rows.size(), sizeof buffer, buffer,
                                      CMP_JFIF_2X2, kQuality, &s);
  if (result != SUCCESS) return result;
  // Each call passes the same 16 rows, and the loop rounds the number of calls up: a height of 40
  // would take three, at y = 0, 16 and 32. The first failure ends the loop.
  for (int y = 0; y < kHeight && result == SUCCESS; y += 16) result = TR_CompressBuffer(rows.data());
  // Once the start has succeeded, the end is called even after a failed row, so that no
  // compression stays open for the next job. Its own result counts only if all rows went through;
  // otherwise the earlier error is returned.
  const int end = TR_EndCompressBuffer();
  return result == SUCCESS ? end : result;
}

int ThroughLosslessStream(Scene& s) {
  Bytes rows(kWidth * 3 * kHeight, 99);
  BYTE buffer[100];
  int result =
      TR_StartCompressData(&s.bitmap, TakeStreamBytes, rows.size(), sizeof buffer, buffer, 2, "u", &s);
  if (result == SUCCESS) result = TR_CompressData(rows.data());
  // The end is called here whether or not the start succeeded, and its result is not looked at.
  // The same holds for the decompression below.
  TR_EndCompressData();
  if (result != SUCCESS) return result;
  // Moves the compressed bytes out of the scene and puts a zeroed buffer of the unpacked size in
  // their place. The output can then receive the decompressed rows, while GiveStreamBytes uses up
  // `stream`.
  Bytes stream = std::exchange(s.output, Bytes(rows.size()));
  result = TR_StartDecompressData(&s.bitmap, GiveStreamBytes, sizeof buffer, buffer, rows.size(), nullptr,
                                  nullptr, &stream);
  if (result == SUCCESS) result = TR_DecompressData(s.output.data());
  TR_EndDecompressData();
  return result;
}

// Writes the target file first, then reads the stamp back into the first record of `made`. A
// failure in the second step therefore finds the target already replaced, which is why the stamp
// jobs set reads_what_it_saved.
int ThroughStamp(Scene& s, int type, int bpp) {
  const int result = TR_CompressBitmapWithStamp(&s.bitmap, s.target, type, kQuality, 6, 4, bpp, 0);
  return result == SUCCESS ? TR_GetCompressFileStamp(s.target, s.made) : result;
}

int ThroughComment(Scene& s) {
  char text[10] = {};
  // The length 9 is the eight letters and the terminating zero. Each further step runs only if the
  // one before gave a positive result.
  int result = TR_SetComment(CMT_ARTIST, "Somebody", 9);
  if (result > 0) result = TR_SaveTIFBitmap(s.target, &s.bitmap, 0, 0);
  if (result > 0) result = TR_ReadFileComment(s.target, CMT_ARTIST, text, sizeof text);
  // The comment is a setting of the library and not of the scene, so it is removed whatever
  // happened before. Otherwise it would still be set when the next job runs.
  TR_SetComment(CMT_ARTIST, nullptr, 0);
  // All ten bytes are kept, even after a failure. The array starts out zeroed, so those that were
  // not read are the same in each run.
  Keep(&s, text, sizeof text);
  return result < 0 ? result : SUCCESS;
}

int DecompressFromMemory(Scene& s) {
  const Bytes file = ReadWholeFile(s.source);
  return TR_DecompressBitmapMemory(file.data(), s.made, 32, static_cast<LONG>(file.size()));
}

int Identify(Scene& s) {
  FileInfoRecord info;
  const int result = TR_FileInfo(s.source, &info);
  if (result == SUCCESS) Keep(&s, &info, sizeof info);
  return result;
}

int Histogram(Scene& s) {
  // The counters are written straight into the output, so it must have its full size before the
  // call: 256 counters of 4 bytes are 1024 bytes.
  s.output.resize(256 * sizeof(UINT));
  return TR_GetBitmapHistogram(&s.bitmap, reinterpret_cast<UINT*>(s.output.data()), CHANNEL_MASTER);
}

// A record without storage that asks a reader for another size.
BitmapHandle* Request(Scene& s) {
  // Runs while the arguments of the load are evaluated, so each run describes the record anew
  // before the reader sees it.
  TR_InitBitmap(s.made, 16, 7, 24);
  return s.made;
}

int Print(Scene& s, decltype(TR_PrintBitmapExt) print) {
  if (!print(nullptr, &s.bitmap, 1, 1, 30, 20, TRUE)) return kFailed;
  Keep(&s, standin::PrintedPage().pixels.data(), standin::PrintedPage().pixels.size() * sizeof(COLORREF));
  return SUCCESS;
}

// ---- The tables ----

void AddFormats(Jobs& jobs) {
  int previous_format = 0;
  for (const auto& [name, code, bpp] : LoadableFileKinds()) {
    jobs.push_back(
        {"Load" + name,
         0,
         CALL(TR_LoadFile(s.source, s.made, 0, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, TakeRows, &s)),
         kAllAsItWas,
         {code, bpp}});
  }
  for (const FileKind& kind : AllFileKinds()) {
    // A plain local, which the closures below capture by value.
    const int format = kind.format;
    // Replacing a file, which a failure leaves as it was.
    jobs.push_back({"Save" + kind.name,
                    kind.bpp,
                    CALL(TR_SaveBitmap(s.target, &s.bitmap, format, 0, kQuality)),
                    kAllAsItWas,
                    {},
                    {FMT_BMP, 8}});
    // std::exchange stores the new format and returns the old one, so a run of kinds with the same
    // format gets a single streamed job, at the depth of the first. Formats A, A, B give jobs for
    // the first A and for B. This relies on kinds of one format standing next to each other.
    if (format == std::exchange(previous_format, format)) continue;
    Job streamed = {
        "SaveRows" + kind.name, kind.bpp,
        CALL(TR_SaveFile(s.target, &s.bitmap, format, 0, kQuality, SVF_OPTIMIZED_PALETTE, GiveRow, &s))};
    // This is the fixed size of a MacPaint picture; the other streamed jobs keep the default size.
    if (format == FMT_MAC) std::tie(streamed.width, streamed.height) = std::pair(576, 720);
    jobs.push_back(streamed);
  }
  const FileKind multi_page[] = {
      {"Tiff", FMT_TIFF_LZW, 4}, {"TiffG4", FMT_TIFF_G4, 1}, {"Pcx", FMT_PCX, 8}, {"Wfx", FMT_WFX_G3, 1}};
  // Each kind gets four jobs: appending to a file of one page and of two, appending by rows, and
  // loading a page. The closures capture a copy of the whole `kind`, so they stay valid when
  // `multi_page` is gone.
  for (const FileKind& kind : multi_page) {
    for (const int pages : {1, 2}) {
      jobs.push_back(
          {"AppendTo" + kind.name + "Of" + std::to_string(pages),
           kind.bpp,
           CALL(TR_SaveFile(s.target, &s.bitmap, kind.format, 0, 0, SVF_APPEND_PAGE, nullptr, nullptr)),
           kEarlierPages,
           {},
           {kind.format, kind.bpp, pages}});
    }
    jobs.push_back({"AppendRowsTo" + kind.name,
                    kind.bpp,
                    CALL(TR_SaveFile(s.target, &s.bitmap, kind.format, 0, 0, SVF_APPEND_PAGE, GiveRow, &s)),
                    kEarlierPages,
                    {},
                    {kind.format, kind.bpp}});
    const auto load_second_page = [](Scene& s) {
      // The selected page is a setting outside the scene, and a job must leave the settings as
      // they were. The result is therefore held back until the selection is 0 again, after a
      // failed load too. The file has three pages, so the chosen one is neither the first nor the
      // last.
      SelectPage(2);
      const int result = TR_LoadBitmap(s.source, s.made, 0, ORDER_ANY);
      SelectPage(0);
      return result;
    };
    jobs.push_back({"LoadPageOf" + kind.name, 0, load_second_page, kAllAsItWas, {kind.format, kind.bpp, 3}});
  }
}

void AddOtherFileJobs(Jobs& jobs) {
  const FileSetup bmp = {FMT_BMP, 24}, gif = {FMT_GIF, 8}, pcx = {FMT_PCX, 8}, tga = {FMT_TGA, 32},
                  tiff = {FMT_TIFF, 24}, jfif = {FMT_JFIF_2X2, 24}, cmp = {FMT_CMP, 24},
                  bilevel = {FMT_CMP_1BIT, 1};
  // Makes a job with depth 0, whose scene has a source file but no pictures in its bitmaps.
  const auto from = [](const char* name, FileSetup source, std::function<int(Scene&)> call) {
    return Job{name, 0, call, kAllAsItWas, source};
  };
  // No entry here describes a target file, so those that write one do not start by replacing
  // another. Entries that set a late field, such as memory_only, name their fields; the others
  // give name, depth and call by position.
  jobs.insert(
      jobs.end(),
      {
          {"SaveToMemory", 24, CALL(SaveToMemory(s, FMT_TIFF_LZW))},
          {"SaveOptimized", 24, CALL(TR_SaveBitmap(s.target, &s.bitmap, FMT_BMP, 8, 0))},
          {"SaveDithered", 24, CALL(TR_SaveBitmap(s.target, &s.bitmap, FMT_PCX, 1, 0))},
          {"SaveRowsDithered", 24, CALL(TR_SaveFile(s.target, &s.bitmap, FMT_BMP, 4, 0, 0, GiveRow, &s))},
          {"NormalizeWfx", 8, CALL(TR_NormalizeWFXBitmap(&s.bitmap, nullptr))},
          {.name = "Comment", .bpp = 1, .call = ThroughComment, .reads_what_it_saved = true},
          {"JpegStream", 24, CompressJpegStream},
          {"LosslessStream", 24, ThroughLosslessStream},
          {"CompressHalfHeight", 16, CALL(TR_CompressBitmap(&s.bitmap, s.target, CMP_OWN, QF_PRESET_7, 0))},
          {.name = "StampInJfif",
           .bpp = 24,
           .call = CALL(ThroughStamp(s, CMP_JFIF_1X1, 8)),
           .reads_what_it_saved = true},
          {.name = "StampInCmp",
           .bpp = 8,
           .call = CALL(ThroughStamp(s, CMP_OWN, 24)),
           .reads_what_it_saved = true},
          from("FileInfo", jfif, Identify),
          from("LoadDithered", bmp, CALL(TR_LoadBitmap(s.source, s.made, 4, ORDER_ANY))),
          from("LoadJpegDithered", jfif, CALL(TR_LoadBitmap(s.source, s.made, 4, ORDER_ANY))),
          from("LoadResized", gif, CALL(TR_LoadGIFFile(s.source, Request(s), TakeRows, 24, &s))),
          from("LoadTgaBitmap", tga, CALL(TR_LoadTGABitmap(s.source, s.made))),
          from("Decompress1Bit", bilevel, CALL(TR_DecompressBitmap1Bit(s.source, s.made))),
          from("DecompressFile", cmp, CALL(TR_DecompressFile(s.source, Request(s), TakeRows, 24, &s, 4))),
          {.name = "DecompressBitmap",
           .call = CALL(TR_DecompressBitmap(s.source, s.made, 8)),
           .source = jfif,
           .memory_only = true},
          from("DecompressFromMemory", cmp, DecompressFromMemory),
          from("ConvertFileStreamed", tiff,
               CALL(TR_ConvertFile(s.source, s.target, FMT_JFIF, 24, kQuality, 0, 0))),
          from("FileConvertResized", pcx, CALL(TR_FileConvert(s.source, s.target, FMT_TIFF, 9, 7, 4, 0))),
          from("CompressBmp", bmp, CALL(TR_CompressBMP(s.source, s.target, CMP_OWN, kQuality, 0))),
          from("CompressGif", gif, CALL(TR_CompressGIF(s.source, s.target, CMP_JFIF_1X1, kQuality, 0))),
          from("CompressPcx", pcx, CALL(TR_CompressPCX(s.source, s.target, CMP_TIFJ_2X2, kQuality, 0))),
          from("CompressTif", tiff, CALL(TR_CompressTIF(s.source, s.target, CMP_JFIF_2X1, kQuality, 0))),
          from("CompressTga", tga, CALL(TR_CompressTGA(s.source, s.target, CMP_OWN, kQuality, 0, 1))),
          from("CompressAll", {FMT_PNG, 1}, CALL(TR_CompressALL(s.source, s.target, CMP_OWN, 0, 0))),
          from("DecompressAll", cmp, CALL(TR_DecompressALL(s.source, s.target, 143))),
          from("DecompressBmp", jfif, CALL(TR_DecompressBMP(s.source, s.target, 5))),
          from("DecompressTga", cmp, CALL(TR_DecompressTGA(s.source, s.target, 1))),
          from("DecompressTif", jfif, CALL(TR_DecompressTIF(s.source, s.target, 8))),
          from("DecompressGif", cmp, CALL(TR_DecompressGIF(s.source, s.target, 0))),
          from("DecompressPcx", jfif, CALL(TR_DecompressPCX(s.source, s.target, 11))),
      });
}

// Adds each job at each of the depths.
void AddAtDepths(Jobs& jobs, std::initializer_list<int> depths, const Jobs& more) {
  for (const int bpp : depths) {
    // Takes a copy, since the same list serves each depth. The assignment inside the name sets the
    // depth and yields it for the text: "Copy" at depth 8 becomes "CopyAt8". A depth that the
    // entry had before is overwritten.
    for (Job job : more) {
      job.name += "At" + std::to_string(job.bpp = bpp);
      jobs.push_back(job);
    }
  }
}

void AddOperations(Jobs& jobs) {
  // Static, because the closures use these tables long after this function has returned. The 253
  // entries not given here are 0.
  static const BYTE table[256] = {9, 8, 7};
  static const RGBQUAD colors[] = {{1, 2, 3, 0}, {200, 90, 0, 0}, {0, 250, 250, 0}};
  // The depth is left out, as AddAtDepths fills it in. With 11 pixels, a row of 1 bit ends within
  // its second byte and a row of 24 bits takes 33 bytes, no multiple of four.
  const auto replacing = [](const char* name, std::function<int(Scene&)> call) {
    return Job{.name = name, .call = call, .width = 11, .height = 6};
  };
  const auto leaving = [&](Leaves leaves, const char* name, std::function<int(Scene&)> call) {
    Job job = replacing(name, call);
    job.leaves = leaves;
    return job;
  };
  // Fixes the first argument of `leaving`, so that in_place takes a name and a call just as
  // `replacing` does. These jobs may leave some rows changed when they fail.
  const auto in_place = std::bind_front(leaving, kChangedRows);
  // Returns the array by value. The temporary lives until the end of the full expression, so the
  // pointer from data() holds for the whole library call but must not be stored.
  const auto planes = [](BitmapHandle* a, BitmapHandle* b, BitmapHandle* c, BitmapHandle* d) {
    return std::array{a, b, c, d};
  };
  // The dithering method travels within the flags, shifted up to its own bits.
  constexpr UINT kDiffused = DITHER_STUCKI << CRF_DITHER_SHIFT;

  AddAtDepths(
      jobs, {1, 8, 24},
      {
          replacing("Create",
                    CALL(TR_CreateBitmap(s.made, STORAGE_AUTO, 5, 3, s.bitmap.BitsPerPixel, 0, nullptr, 0))),
          replacing("Copy", CALL(TR_CopyBitmap(s.made, &s.bitmap))),
          replacing("CopyRect", CALL(TR_CopyBitmapRect(s.made, &s.bitmap, 1, 2, 7, 3))),
          replacing("ChangeHeight", CALL(TR_ChangeBitmapHeight(&s.bitmap, 4))),
          replacing("Size", CALL(TR_SizeBitmap(&s.bitmap, 7, 9))),
          replacing("Dither", CALL(TR_DitherBitmap(&s.bitmap, DITHER_JARVIS, 1))),
          replacing("ToFixedPalette",
                    CALL(TR_ColorResolution(&s.bitmap, 4, CRF_FIXED_PALETTE, TakeRows, &s))),
          replacing("ToOptimizedPalette",
                    CALL(TR_ColorResBitmap(&s.bitmap, s.made, 4, kDiffused, nullptr, 0, TakeRows, &s))),
          replacing("ToUserPalette", CALL(TR_ColorResBitmap(&s.bitmap, nullptr, 8, CRF_USER_PALETTE, colors,
                                                            3, TakeRows, &s))),
          replacing("ToHighColor", CALL(TR_ColorResolution(&s.bitmap, 16, CRF_BGR_ORDER, TakeRows, &s))),
          replacing("Optimize", CALL(TR_OptimizeBitmap(&s.bitmap, s.made, DITHER_NEAREST, 5))),
          replacing("GrayScale", CALL(TR_GrayScaleBitmap(&s.bitmap))),
          replacing("Halftone", CALL(TR_HalfToneBitmap(&s.bitmap, HALFTONE_DISPERSED))),
          replacing("HalftoneTurned", CALL(TR_HalfToneBitmapExt(&s.bitmap, HALFTONE_CLUSTERED, 4500))),
          replacing("Histogram", Histogram),
          replacing("Resample", CALL(TR_ResampleBitmap(&s.bitmap, 7, 9))),
          replacing("QuarterTurn", CALL(TR_RotateBitmap(&s.bitmap, 90, TRUE))),
          replacing("Rotate", CALL(TR_RotateBitmapFine(&s.bitmap, 1234, TRUE, RGB(9, 99, 199)))),
          replacing("ShearAcross", CALL(TR_ShearBitmap(&s.bitmap, 2000, TRUE, 0))),
          replacing("ShearDown", CALL(TR_ShearBitmap(&s.bitmap, 2000, FALSE, 0))),
          replacing("ToDib", ToDib),
          replacing("ThroughDib", ThroughDib),
          in_place("PutPixel", CALL(TR_PutPixelColor(&s.bitmap, 2, 3, RGB(255, 255, 255)))),
          in_place("Fill", CALL(TR_FillBitmap(&s.bitmap, RGB(200, 200, 99)))),
          in_place("Clear", CALL(TR_ClearBitmap(&s.bitmap))),
          in_place("Resize", CALL(TR_ResizeBitmap(&s.operand, &s.bitmap))),
          in_place("Remap", CALL(TR_RemapBitmapIntensity(&s.bitmap, table, CHANNEL_RED))),
          in_place("Intensity", CALL(TR_ChangeBitmapIntensity(&s.bitmap, 200))),
          in_place("Contrast", CALL(TR_ChangeBitmapContrast(&s.bitmap, -200))),
          in_place("HistoContrast", CALL(TR_HistoContrastBitmap(&s.bitmap, 200))),
          in_place("Posterize", CALL(TR_PosterizeBitmap(&s.bitmap, 3))),
          in_place("Invert", CALL(TR_InvertBitmap(&s.bitmap))),
          in_place("IntensityDetect", CALL(TR_IntensityDetectBitmap(&s.bitmap, 0, 99))),
          in_place("Gamma", CALL(TR_GammaCorrectBitmap(&s.bitmap, 220))),
          in_place("Equalize", CALL(TR_HistoEqualizeBitmap(&s.bitmap))),
          in_place("Stretch", CALL(TR_StretchBitmapIntensity(&s.bitmap))),
          in_place("Hue", CALL(TR_ChangeBitmapHue(&s.bitmap, 50))),
          in_place("Saturation", CALL(TR_ChangeBitmapSaturation(&s.bitmap, 300))),
          in_place("SpatialFilter", CALL(TR_SpatialFilterBitmap(&s.bitmap, SFLT_SOBEL_HORZ))),
          in_place("Sharpen", CALL(TR_SharpenBitmap(&s.bitmap, 500))),
          in_place("Emboss", CALL(TR_EmbossBitmap(&s.bitmap, EMBOSS_E, 400))),
          in_place("BinaryFilter", CALL(TR_BinaryFilterBitmap(&s.bitmap, BFLT_MAX_DIAG))),
          in_place("Median", CALL(TR_MedianFilterBitmap(&s.bitmap, 4))),
          in_place("Average", CALL(TR_AverageFilterBitmap(&s.bitmap, 3))),
          in_place("Despeckle", CALL(TR_DespeckleBitmap(&s.bitmap))),
          in_place("Mosaic", CALL(TR_MosaicBitmap(&s.bitmap, 4))),
          in_place("Noise", CALL(TR_AddBitmapNoise(&s.bitmap, 0, CHANNEL_MASTER))),  // no other range repeats
          in_place("UnderlayTiled", CALL(TR_UnderlayBitmap(&s.bitmap, &s.operand, UNDERLAY_TILED))),
          in_place("UnderlayStretched", CALL(TR_UnderlayBitmap(&s.bitmap, &s.operand, UNDERLAY_STRETCHED))),
          in_place("Flip", CALL(TR_FlipBitmap(&s.bitmap))),
          in_place("Reverse", CALL(TR_ReverseBitmap(&s.bitmap))),
          in_place("HalfTurn", CALL(TR_RotateBitmap(&s.bitmap, 180, FALSE))),
          in_place("Combine", CALL(TR_CombineBitmap(&s.bitmap, 1, 1, 7, 4, &s.operand, 2, 0, CB_OP_AVG))),
          leaving(kMadeBitmaps, "Separate",
                  CALL(TR_ColorSeparateBitmap(
                      &s.bitmap, planes(s.made, s.made + 1, s.made + 2, s.made + 3).data(), SEP_CMYK))),
          leaving(kMadeBitmaps, "Merge",
                  CALL(TR_ColorMergeBitmap(s.made, planes(&s.bitmap, &s.operand, &s.bitmap, nullptr).data(),
                                           SEP_HSV))),
      });
  // These run at 1 and 8 bits only. Deskew does not go through `replacing`, because it has a
  // larger picture of its own, 130 by 48.
  AddAtDepths(jobs, {1, 8},
              {
                  replacing("PutColors", CALL(TR_PutBitmapColors(&s.bitmap, 0, 2, colors))),
                  {.name = "Deskew", .call = CALL(TR_DeskewBitmap(&s.bitmap)), .width = 130, .height = 48},
              });
}

void AddPainting(Jobs& jobs) {
  // The closures take the addresses of these, so they must be static. Against a picture of 11 by
  // 6, the small rectangle spans 8 by 4 and shrinks it, while the large one spans 29 by 19 and
  // enlarges it.
  static const RECT small = {1, 1, 9, 5}, large = {1, 1, 30, 20};
  // Enough for the whole picture at the greatest depth used below: 11 pixels of 24 bits are 33
  // bytes, padded to 36, times 6 rows.
  static const BYTE rows[36 * 6] = {1, 2, 3};
  // Each entry pairs a bitmap depth with a device depth and a display mode. A mode of 0 is passed
  // on as it is and replaces the default of Job, which is dithered painting.
  const struct {
    const char* name;
    int bpp, device_depth;
    UINT mode;
  } methods[] = {
      {"Direct", 24, 24, 0},
      {"HighColor", 16, 24, 0},
      {"Palette", 8, 8, 0},
      {"Indexed", 4, 8, DISP_INDEXEDPAINT},
      {"Diffused", 24, 8, DISP_DITHEREDPAINT},
      {"Ordered", 8, 4, DISP_DITHEREDPAINT | DISP_ORDEREDDITHER},
      {"Clustered", 24, 1, DISP_DITHEREDPAINT | DISP_ORDEREDDITHER | DISP_CLUSTEREDDITHER},
      {"ScaleToGray", 1, 24, DISP_SCALETOGRAY},
      {"FavorBlack", 1, 24, DISP_FAVORBLACK},
  };
  const std::pair<std::string, std::function<int(Scene&)>> calls[] = {
      {"Shrink", CALL(TR_PaintDC(s.device, &s.bitmap, nullptr, nullptr, &small, nullptr, SRCCOPY))},
      {"Enlarge", CALL(TR_PaintDC(s.device, &s.bitmap, nullptr, nullptr, &large, nullptr, SRCCOPY))},
      {"PaintRows",
       CALL(TR_PaintDCBuffer(s.device, &s.bitmap, nullptr, nullptr, &large, nullptr, SRCCOPY, rows, 1, 4))},
      {"PaintDevice", CALL(TR_PaintDevice(0, s.device, &s.bitmap, nullptr, 0, 0))},
      {"PaintBuffer", CALL(TR_PaintBuffer(0, s.device, &s.bitmap, rows, nullptr, 0, 0))},
      {"Effect", CALL(TR_PaintEffect(s.device, &s.bitmap, nullptr, EFFECT_DISSOLVE_4))},
  };
  // Crosses nine methods with six calls into 54 jobs, with names such as "ShrinkDirect". `leaves`
  // keeps its default, so painting must not change the bitmap even when it fails.
  for (const auto& [method, bpp, device_depth, mode] : methods) {
    for (const auto& [name, call] : calls) {
      jobs.push_back({.name = name + method,
                      .bpp = bpp,
                      .call = call,
                      .width = 11,
                      .height = 6,
                      .device_depth = device_depth,
                      .display_mode = mode});
    }
  }
  AddAtDepths(jobs, {1, 24},
              {
                  {.name = "Print", .call = CALL(Print(s, TR_PrintBitmapExt))},
                  {.name = "PrintFast", .call = CALL(Print(s, TR_PrintBitmapFast))},
              });
}

}  // namespace

Jobs AllJobs() {
  Jobs jobs;
  // The list holds plain function pointers, so each function in it must have the same signature.
  // Their order is the order of the jobs, and a new group runs only once it is named here.
  for (const auto add : {AddFormats, AddOtherFileJobs, AddOperations, AddPainting}) add(jobs);
  return jobs;
}

}  // namespace truv::test

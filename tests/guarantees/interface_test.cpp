// No export crashes on a missing bitmap or a NULL pointer, and each answers as the header says.

#include "tests/guarantees/refusals.h"
#include "tests/support/canvas.h"
#include "tests/support/files.h"

namespace truv::test {
namespace {

// Hands the library's exports one unusable argument at a time and compares each answer with the
// exact result expected for it. Arguments builds real bitmaps, files, a device context and
// buffers, the Interface fixture gives them to the tests, and ExpectResult takes an expected
// result with the calls that must give it. Calls are therefore grouped by answer rather than by
// subject, and a change of error code means moving a call to another list. The three callbacks
// here do nothing but report success, so that a call given one has a usable callback and must be
// refused for some other reason.
int WINAPI TakeRows(BitmapHandle*, void*, int, void*) { return SUCCESS; }
// Stands in for the receiver of compressed output in TR_StartCompressBuffer. It discards what it
// is given, which is enough because the calls that take it are all expected to be refused.
int WINAPI TakeOutput(BitmapHandle*, void*, UINT, void*) { return SUCCESS; }
// Serves both TR_StartCompressData and TR_StartDecompressData. It moves no data, yet one start
// with it must succeed, in OtherNullPointersAreRefused.
int WINAPI MoveStream(void*, UINT, void*) { return SUCCESS; }

// Usable arguments, so that each call has only one that is not.
struct Arguments {
  // The handle is a plain number with no owner of its own, so it is closed here. This body runs
  // before the members are destroyed.
  ~Arguments() { _lclose(handle); }

  // Saves the 24-bit bitmap in the given format and returns a pointer into the caller's string, so
  // that string must outlive the pointer and stay unchanged. It runs from member initializers,
  // which means that it may use only members declared above the one being initialized.
  const char* Saved(std::string& path, int format, int bpp) {
    // The format number is part of the name, so the BMP and the JPEG get separate files. Two saves
    // in one format would share a name.
    path = TempPath("format" + std::to_string(format));
    // An EXPECT is needed here, since the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(TR_SaveBitmap(path.c_str(), &good, format, bpp, 2), SUCCESS);
    return path.c_str();
  }

  // Members are initialized in the order of their declaration, and the ones below rely on it:
  // Saved needs good and paths, file needs jpeg, size needs file, and dc needs canvas. Of the
  // bitmaps, good has 24 bits and no palette, indexed has 8 bits for the calls that deal in
  // colors, and empty is the destination for calls that produce a bitmap.
  Bitmap good = RandomBitmap(8, 8, {24}), indexed = RandomBitmap(8, 8, {8}), empty;
  // Owns the text behind out, bmp and jpeg. The first name is set here, and Saved fills in the
  // other two. Assigning to an element later would leave its pointer dangling.
  std::string paths[3] = {TempPath("out")};
  const char* out = paths[0].c_str();
  const char* bmp = Saved(paths[1], FMT_BMP, 24);
  const char* jpeg = Saved(paths[2], FMT_JFIF, 24);
  // The same JPEG held in memory, for the calls that read from a buffer. They are given its size
  // as well, converted to the LONG below.
  const Bytes file = ReadWholeFile(jpeg);
  const LONG size = static_cast<LONG>(file.size());
  const Canvas canvas{8, 8};
  // Borrowed from canvas, which must live as long as this is used.
  const HDC dc = canvas.dc;
  const RECT rect = {0, 0, 8, 8};
  OFSTRUCT details;
  // Opened for both reading and writing because one handle serves TR_SaveFileOffset and
  // TR_LoadFileOffset. OF_CREATE leaves the file empty, so a load from it has to be refused for
  // its NULL record before the contents matter.
  const HFILE handle = OpenFile(TempPath("open").c_str(), &details, OF_CREATE | OF_READWRITE);
  // A general buffer, used for rows, pixels and codec data alike. It is ample for the bitmaps
  // here: a row of 8 pixels at 24 bits takes 24 bytes, and 8 such rows take 192 of the 1024.
  BYTE bytes[1024] = {};
  UINT counts[256] = {};
  RGBQUAD colors[256] = {};
  // This and the three members below are left uninitialized. Their addresses merely fill output
  // parameters of calls that are expected to be refused, and no check reads them afterwards.
  FileInfoRecord info;
  HGLOBAL block;
  LONG length;
  int number;
};

// GoogleTest constructs a new fixture for each test, so bitmaps, files and handle are made afresh
// and a test may leave good or empty changed. A save that fails during construction is reported as
// a failure of the test about to run.
struct Interface : testing::Test, Arguments {};

// Covers calls that need a bitmap with storage. The body runs once for each missing bitmap that
// ForEachMissingBitmap supplies, and the answers must be the same for all of them. A call that
// takes two bitmaps is listed twice, with the missing one in each position.
TEST_F(Interface, OperationsRefuseAMissingBitmap) {
  ForEachMissingBitmap([&](BitmapHandle* b) {
    // The results of these two are not checked. What matters is that both return when given a
    // missing bitmap.
    TR_AccessBitmap(b);
    TR_ReleaseBitmap(b);
    // The missing plane sits between two good ones, so a merge that looked at the first plane
    // alone would not notice it.
    BitmapHandle* const planes[] = {&good, b, &good};
    // Three separate empty destinations for the separation, made anew on each run, so that its
    // source is the one bad argument.
    Bitmap made[3];
    BitmapHandle* const new_planes[] = {made, made + 1, made + 2};
    // Where empty appears it is the destination, which may well have no storage yet. In
    // TR_CopyBitmap(&empty, b), for example, the refusal must come from the source. The NULL
    // destination is tried in ANullRecordIsRefused.
    ExpectResult(ERR_NOT_ALLOCATED, {
                                        CALL(TR_ChangeBitmapHeight(b, 2)),
                                        CALL(TR_PutPixelColor(b, 0, 0, 0)),
                                        CALL(TR_ColorResolution(b, 8, 0, nullptr, nullptr)),
                                        CALL(TR_FillBitmap(b, 0)),
                                        CALL(TR_CopyBitmapData(b, &good)),
                                        CALL(TR_CopyBitmapData(&good, b)),
                                        CALL(TR_CopyBitmap(&empty, b)),
                                        CALL(TR_CopyBitmapRect(&empty, b, 0, 0, 1, 1)),
                                        CALL(TR_ResizeBitmap(b, &good)),
                                        CALL(TR_ResizeBitmap(&good, b)),
                                        CALL(TR_DitherBitmap(b, DITHER_ORDERED, 1)),
                                        CALL(TR_OptimizeBitmap(b, &empty, DITHER_NEAREST, 4)),
                                        CALL(TR_HalfToneBitmap(b, 0)),
                                        CALL(TR_HalfToneBitmapExt(b, 0, 100)),
                                        CALL(TR_RemapBitmapIntensity(b, bytes, 0)),
                                        CALL(TR_IntensityDetectBitmap(b, 1, 2)),
                                        CALL(TR_GetBitmapHistogram(b, counts, 0)),
                                        CALL(TR_EmbossBitmap(b, 0, 1)),
                                        CALL(TR_ResampleBitmap(b, 2, 2)),
                                        CALL(TR_AddBitmapNoise(b, 1, 0)),
                                        CALL(TR_UnderlayBitmap(b, &good, 0)),
                                        CALL(TR_UnderlayBitmap(&good, b, 0)),
                                        CALL(TR_RotateBitmap(b, 10, TRUE)),
                                        CALL(TR_RotateBitmapFine(b, 10, TRUE, 0)),
                                        CALL(TR_ShearBitmap(b, 10, TRUE, 0)),
                                        CALL(TR_ColorSeparateBitmap(b, new_planes, SEP_RGB)),
                                        CALL(TR_ColorMergeBitmap(&empty, planes, SEP_RGB)),
                                        CALL(TR_ProcessBitmap(b, PROC_FLIP, nullptr)),
                                        CALL(TR_NormalizeWFXBitmap(b, &empty)),
                                        CALL(TR_ClearBitmap(b)),
                                        CALL(TR_GrayScaleBitmap(b)),
                                        CALL(TR_InvertBitmap(b)),
                                        CALL(TR_HistoEqualizeBitmap(b)),
                                        CALL(TR_StretchBitmapIntensity(b)),
                                        CALL(TR_DespeckleBitmap(b)),
                                        CALL(TR_FlipBitmap(b)),
                                        CALL(TR_ReverseBitmap(b)),
                                        CALL(TR_DeskewBitmap(b)),
                                        CALL(TR_ChangeBitmapIntensity(b, 3)),
                                        CALL(TR_ChangeBitmapContrast(b, 3)),
                                        CALL(TR_HistoContrastBitmap(b, 3)),
                                        CALL(TR_PosterizeBitmap(b, 3)),
                                        CALL(TR_GammaCorrectBitmap(b, 3)),
                                        CALL(TR_ChangeBitmapHue(b, 3)),
                                        CALL(TR_ChangeBitmapSaturation(b, 3)),
                                        CALL(TR_SpatialFilterBitmap(b, 3)),
                                        CALL(TR_SharpenBitmap(b, 3)),
                                        CALL(TR_BinaryFilterBitmap(b, 3)),
                                        CALL(TR_MedianFilterBitmap(b, 3)),
                                        CALL(TR_AverageFilterBitmap(b, 3)),
                                        CALL(TR_MosaicBitmap(b, 3)),
                                    });
    // Close relatives can answer differently: TR_SizeBitmap belongs here, while TR_ResizeBitmap
    // reports ERR_NOT_ALLOCATED above. TR_ColorResBitmap and TR_ColorResolution differ in the same
    // way.
    ExpectResult(ERR_INVALID_PARAMETER,
                 {
                     CALL(TR_SizeBitmap(b, 2, 2)),
                     CALL(TR_ColorResBitmap(b, &empty, 8, 0, nullptr, 0, nullptr, nullptr)),
                     CALL(TR_CombineBitmap(b, 0, 0, 1, 1, &good, 0, 0, CB_OP_OR)),
                     CALL(TR_CombineBitmap(&good, 0, 0, 1, 1, b, 0, 0, CB_OP_OR)),
                 });
    // For the row calls a missing bitmap is ERR_NO_MEMORY, whereas a NULL buffer with a good
    // bitmap is ERR_INVALID_PARAMETER, as OtherNullPointersAreRefused checks. A caller can thus
    // tell the two apart.
    ExpectResult(ERR_NO_MEMORY, {
                                    CALL(TR_GetBitmapRow(b, bytes, 0, 1)),
                                    CALL(TR_PutBitmapRow(b, bytes, 0, 1)),
                                    CALL(TR_GetBitmapRowCol(b, bytes, 0, 0, 1)),
                                    CALL(TR_PutBitmapRowCol(b, bytes, 0, 0, 1)),
                                });
    // This call answers with a color, so its refusal is a reserved color value and not one of the
    // error codes.
    ExpectResult(TR_NO_COLOR, {
                                  CALL(TR_GetPixelColor(b, 0, 0)),
                              });
  });
}

// The counterpart for calls that send a bitmap somewhere: to a named file, to memory, to an open
// handle or to a device context. Each destination is usable, so the bitmap has to be what is
// refused.
TEST_F(Interface, SavingAndPaintingRefuseAMissingBitmap) {
  ForEachMissingBitmap([&](BitmapHandle* b) {
    ExpectResult(ERR_NOT_ALLOCATED,
                 {
                     CALL(TR_SaveFile(out, b, FMT_BMP, 24, 0, 0, nullptr, nullptr)),
                     CALL(TR_SaveBitmap(out, b, FMT_BMP, 24, 0)),
                     CALL(TR_SaveBMPBitmap(out, b, 24, 1)),
                     CALL(TR_SavePCXBitmap(out, b, 8)),
                     CALL(TR_SaveGIFBitmap(out, b, 8)),
                     CALL(TR_SaveRASBitmap(out, b, 8)),
                     CALL(TR_SavePCTBitmap(out, b, 8)),
                     CALL(TR_SaveWPGBitmap(out, b, 8)),
                     CALL(TR_SaveTGABitmap(out, b, 8)),
                     CALL(TR_SaveEPSBitmap(out, b, 8)),
                     CALL(TR_SaveWMFBitmap(out, b, 8)),
                     CALL(TR_SaveMSPBitmap(out, b)),
                     CALL(TR_SaveIMGBitmap(out, b)),
                     CALL(TR_SaveMACBitmap(out, b)),
                     CALL(TR_SaveCALSBitmap(out, b)),
                     CALL(TR_SaveTIFBitmap(out, b, 24, 0)),
                     CALL(TR_SaveMultiTIFBitmap(out, b, 24, 0)),
                     CALL(TR_CompressBitmap1Bit(b, out, FMT_TIFF_G4)),
                     CALL(TR_CompressBitmap(b, out, CMP_OWN, 2, 0)),
                     CALL(TR_CompressBitmapWithStamp(b, out, CMP_OWN, 2, 4, 4, 24, 0)),
                     CALL(TR_SaveBitmapMemory(&block, b, FMT_BMP, 24, 0, &length)),
                     CALL(TR_SaveFileOffset(handle, 0, nullptr, b, FMT_BMP, 24, 0, 0, nullptr, nullptr)),
                     CALL(TR_PaintDC(dc, b, nullptr, nullptr, &rect, nullptr, SRCCOPY)),
                     CALL(TR_PaintDevice(0, dc, b, nullptr, 0, 0)),
                 });
    // The two effect calls report a bad parameter, although TR_PaintDC and TR_PaintDevice answer
    // ERR_NOT_ALLOCATED for the same bitmap.
    ExpectResult(ERR_INVALID_PARAMETER,
                 {
                     CALL(TR_PaintDCEffect(dc, b, nullptr, nullptr, &rect, nullptr, SRCCOPY, EFFECT_ROWS_UP)),
                     CALL(TR_PaintEffect(dc, b, nullptr, EFFECT_ROWS_UP)),
                 });
    // These give back a handle, so 0 means that there is none. The conversions in the other
    // direction return error codes and are tried in ANullRecordIsRefused.
    ExpectResult(0, {
                        CALL(TR_ConvertToDIB(b)),
                        CALL(TR_ChangeToDIB(b)),
                    });
    // The result is not compared with anything. Whatever comes back goes to DeleteObject, so a
    // palette would not be leaked, and DeleteObject merely fails on a NULL handle.
    DeleteObject(TR_CreatePaintPalette(dc, b));
  });
}

// These need a record, but no storage.
TEST_F(Interface, ANullRecordIsRefused) {
  // A record without storage is a normal destination for calls that create or load a bitmap, and
  // empty plays that part in the other tests. NULL is therefore the one missing bitmap that they
  // can be asked to refuse, and ForEachMissingBitmap is not used.
  BitmapHandle* const b = nullptr;
  // All three planes are good this time, which leaves the NULL destination as the fault in the
  // merge.
  BitmapHandle* const planes[] = {&good, &good, &good};
  // The header alone describes the pixels, because a 24-bit DIB needs no color table.
  const BITMAPINFO dib = {good.InfoHeader};
  // Tries NULL first as the destination and then as the source. No result is checked; both calls
  // just have to return.
  TR_CopyBitmapHandle(b, &good);
  TR_CopyBitmapHandle(&empty, b);
  // Every loader for a particular format is given the same BMP file, even those for other formats.
  // The expected ERR_NOT_ALLOCATED therefore also fixes an order: the NULL record has to be
  // reported ahead of any complaint that the file is of the wrong kind.
  ExpectResult(ERR_NOT_ALLOCATED,
               {
                   CALL(TR_InitBitmap(b, 1, 1, 8)),
                   CALL(TR_AllocateBitmap(b, STORAGE_AUTO)),
                   CALL(TR_FreeBitmap(b)),
                   CALL(TR_CopyBitmap(b, &good)),
                   CALL(TR_CopyBitmapRect(b, &good, 0, 0, 1, 1)),
                   CALL(TR_GetBitmapColors(b, 0, 1, colors)),
                   CALL(TR_PutBitmapColors(b, 0, 1, colors)),
                   CALL(TR_StartDithering(b, nullptr, 2)),
                   CALL(TR_DitherLine(b, bytes, bytes)),
                   CALL(TR_StopDithering(b)),
                   CALL(TR_OptimizeBitmap(&good, b, DITHER_NEAREST, 4)),
                   CALL(TR_LoadFile(bmp, b, 0, ORDER_ANY, 0, TakeRows, nullptr)),
                   CALL(TR_LoadBitmap(bmp, b, 0, ORDER_ANY)),
                   CALL(TR_LoadMemory(file.data(), b, 0, ORDER_ANY, 0, TakeRows, nullptr, size)),
                   CALL(TR_LoadBitmapMemory(file.data(), b, 0, ORDER_ANY, size)),
                   CALL(TR_LoadFileOffset(handle, 0, 1, b, 0, ORDER_ANY, 0, TakeRows, nullptr)),
                   CALL(TR_LoadBMPFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadPCXFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadGIFFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadRASFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadPCTFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadWPGFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadMSPFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadIMGFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadMACFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadTGAFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadTIFFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadEPSFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadCALSFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadPCDFile(bmp, b, TakeRows, 24, nullptr)),
                   CALL(TR_LoadBMPBitmap(bmp, b)),
                   CALL(TR_LoadPCXBitmap(bmp, b)),
                   CALL(TR_LoadGIFBitmap(bmp, b)),
                   CALL(TR_LoadRASBitmap(bmp, b)),
                   CALL(TR_LoadPCTBitmap(bmp, b)),
                   CALL(TR_LoadWPGBitmap(bmp, b)),
                   CALL(TR_LoadMSPBitmap(bmp, b)),
                   CALL(TR_LoadIMGBitmap(bmp, b)),
                   CALL(TR_LoadMACBitmap(bmp, b)),
                   CALL(TR_LoadTGABitmap(bmp, b)),
                   CALL(TR_LoadTIFBitmap(bmp, b)),
                   CALL(TR_LoadEPSBitmap(bmp, b)),
                   CALL(TR_LoadCALSBitmap(bmp, b)),
                   CALL(TR_LoadPCDBitmap(bmp, b)),
                   CALL(TR_LoadWMFBitmap(bmp, b, 0, 0)),
                   CALL(TR_DecompressBitmap1Bit(bmp, b)),
                   CALL(TR_StartCompressBuffer(b, TakeOutput, 192, 99, bytes, CMP_OWN, 2, nullptr)),
                   CALL(TR_GetCompressFileStamp(jpeg, b)),
                   CALL(TR_DecompressFile(jpeg, b, TakeRows, 24, nullptr, 0)),
                   CALL(TR_DecompressMemory(file.data(), b, TakeRows, 24, nullptr, 0, size)),
                   CALL(TR_DecompressBitmap(jpeg, b, 24)),
                   CALL(TR_DecompressBitmapMemory(file.data(), b, 24, size)),
                   CALL(TR_StartCompressData(b, MoveStream, 24, 99, bytes, 0, nullptr, nullptr)),
                   CALL(TR_StartDecompressData(b, MoveStream, 99, bytes, 24, nullptr, nullptr, nullptr)),
                   CALL(TR_PaintDCBuffer(dc, b, nullptr, nullptr, &rect, nullptr, SRCCOPY, bytes, 0, 1)),
                   CALL(TR_PaintBuffer(0, dc, b, bytes, nullptr, 0, 0)),
               });
  // These four also build a bitmap in the record they are given, but they treat a NULL one as a
  // bad parameter.
  ExpectResult(ERR_INVALID_PARAMETER, {
                                          CALL(TR_CreateBitmap(b, STORAGE_AUTO, 1, 1, 8, 0, nullptr, 0)),
                                          CALL(TR_ColorMergeBitmap(b, planes, SEP_RGB)),
                                          CALL(TR_ChangeFromDIB(b, nullptr)),
                                          CALL(TR_ConvertFromDIB(b, &dib, bytes)),
                                      });
}

// Bitmaps and callbacks are usable here, so the name is the one thing wrong. Most calls answer as
// they would for a file that fails to open or to be created; the shorter lists hold the calls that
// answer otherwise.
TEST_F(Interface, ANullNameIsAFileThatCannotBeOpened) {
  ExpectResult(ERR_CREATE, {
                               CALL(TR_SaveFile(nullptr, &good, FMT_BMP, 24, 0, 0, nullptr, nullptr)),
                               CALL(TR_SaveBitmap(nullptr, &good, FMT_BMP, 24, 0)),
                               CALL(TR_SaveBMPBitmap(nullptr, &good, 24, 1)),
                               CALL(TR_SavePCXBitmap(nullptr, &good, 8)),
                               CALL(TR_SaveGIFBitmap(nullptr, &good, 8)),
                               CALL(TR_SaveRASBitmap(nullptr, &good, 8)),
                               CALL(TR_SavePCTBitmap(nullptr, &good, 8)),
                               CALL(TR_SaveWPGBitmap(nullptr, &good, 8)),
                               CALL(TR_SaveTGABitmap(nullptr, &good, 8)),
                               CALL(TR_SaveEPSBitmap(nullptr, &good, 8)),
                               CALL(TR_SaveWMFBitmap(nullptr, &good, 8)),
                               CALL(TR_SaveMSPBitmap(nullptr, &good)),
                               CALL(TR_SaveIMGBitmap(nullptr, &good)),
                               CALL(TR_SaveMACBitmap(nullptr, &good)),
                               CALL(TR_SaveCALSBitmap(nullptr, &good)),
                               CALL(TR_SaveTIFBitmap(nullptr, &good, 24, 0)),
                               CALL(TR_SaveMultiTIFBitmap(nullptr, &good, 24, 0)),
                               CALL(TR_CompressBitmap1Bit(&good, nullptr, FMT_TIFF_G4)),
                               CALL(TR_CompressBitmap(&good, nullptr, CMP_OWN, 2, 0)),
                               CALL(TR_CompressBitmapWithStamp(&good, nullptr, CMP_OWN, 2, 4, 4, 24, 0)),
                           });
  // The loaders that return a whole bitmap are nearly all here. Those that pass rows to a callback
  // are split: TR_LoadRASFile and six like it answer ERR_OPEN, but others such as TR_LoadBMPFile
  // answer ERR_NO_FILE_NAME below.
  ExpectResult(ERR_OPEN, {
                             CALL(TR_FileInfo(nullptr, &info)),
                             CALL(TR_LoadFile(nullptr, &empty, 0, ORDER_ANY, 0, TakeRows, nullptr)),
                             CALL(TR_LoadBitmap(nullptr, &empty, 0, ORDER_ANY)),
                             CALL(TR_ReadFileComment(nullptr, 0, nullptr, 0)),
                             CALL(TR_DecompressBitmap(nullptr, &empty, 24)),
                             CALL(TR_LoadBMPBitmap(nullptr, &empty)),
                             CALL(TR_LoadPCXBitmap(nullptr, &empty)),
                             CALL(TR_LoadGIFBitmap(nullptr, &empty)),
                             CALL(TR_LoadRASBitmap(nullptr, &empty)),
                             CALL(TR_LoadPCTBitmap(nullptr, &empty)),
                             CALL(TR_LoadWPGBitmap(nullptr, &empty)),
                             CALL(TR_LoadMSPBitmap(nullptr, &empty)),
                             CALL(TR_LoadIMGBitmap(nullptr, &empty)),
                             CALL(TR_LoadMACBitmap(nullptr, &empty)),
                             CALL(TR_LoadTGABitmap(nullptr, &empty)),
                             CALL(TR_LoadTIFBitmap(nullptr, &empty)),
                             CALL(TR_LoadEPSBitmap(nullptr, &empty)),
                             CALL(TR_LoadCALSBitmap(nullptr, &empty)),
                             CALL(TR_LoadPCDBitmap(nullptr, &empty)),
                             CALL(TR_LoadRASFile(nullptr, &empty, TakeRows, 24, nullptr)),
                             CALL(TR_LoadPCTFile(nullptr, &empty, TakeRows, 24, nullptr)),
                             CALL(TR_LoadWPGFile(nullptr, &empty, TakeRows, 24, nullptr)),
                             CALL(TR_LoadMSPFile(nullptr, &empty, TakeRows, 24, nullptr)),
                             CALL(TR_LoadIMGFile(nullptr, &empty, TakeRows, 24, nullptr)),
                             CALL(TR_LoadMACFile(nullptr, &empty, TakeRows, 24, nullptr)),
                             CALL(TR_LoadEPSFile(nullptr, &empty, TakeRows, 24, nullptr)),
                         });
  // These report that the format is unknown instead of that the file cannot be opened.
  // TR_DecompressBitmap is not among them and answers ERR_OPEN above.
  ExpectResult(ERR_UNKNOWN_FORMAT, {
                                       CALL(TR_GetCompressFileStamp(nullptr, &empty)),
                                       CALL(TR_DecompressFile(nullptr, &good, TakeRows, 24, nullptr, 0)),
                                       CALL(TR_DecompressBitmap1Bit(nullptr, &empty)),
                                   });
  // TR_LoadWMFBitmap is the exception among the bitmap loaders, so it is listed with the row
  // loaders that check for a name.
  ExpectResult(ERR_NO_FILE_NAME, {
                                     CALL(TR_LoadWMFBitmap(nullptr, &empty, 0, 0)),
                                     CALL(TR_LoadBMPFile(nullptr, &empty, TakeRows, 24, nullptr)),
                                     CALL(TR_LoadPCXFile(nullptr, &empty, TakeRows, 24, nullptr)),
                                     CALL(TR_LoadGIFFile(nullptr, &empty, TakeRows, 24, nullptr)),
                                     CALL(TR_LoadTGAFile(nullptr, &empty, TakeRows, 24, nullptr)),
                                     CALL(TR_LoadTIFFile(nullptr, &empty, TakeRows, 24, nullptr)),
                                 });
  // This loader answers a NULL name with 0 and none of the named errors, so it needs a list of its
  // own.
  ExpectResult(0, {
                      CALL(TR_LoadCALSFile(nullptr, &empty, TakeRows, 1, nullptr)),
                  });
  // Each pair lacks one name: first the source, then the target. The first spells out its type
  // because the element type of the list is deduced from it; the second, in bare braces, is
  // converted to that type.
  for (const auto& [from, to] : {std::pair<const char*, const char*>(nullptr, out), {jpeg, nullptr}}) {
    // The same calls run in both rounds, so a failure needs this note to show which name was NULL.
    SCOPED_TRACE(from ? "no target" : "no source");
    // With from NULL the source cannot be opened, giving ERR_OPEN; with from set to jpeg and to
    // NULL the answer is ERR_CREATE. In that second round even TR_CompressGIF and its like receive
    // a JPEG, and must still report the target.
    ExpectResult(from ? ERR_CREATE : ERR_OPEN, {
                                                   CALL(TR_ConvertFile(from, to, FMT_BMP, 24, 0, 0, 0)),
                                                   CALL(TR_FileConvert(from, to, FMT_BMP, 0, 0, 24, 0)),
                                                   CALL(TR_CompressBMP(from, to, CMP_OWN, 2, 0)),
                                                   CALL(TR_CompressGIF(from, to, CMP_OWN, 2, 0)),
                                                   CALL(TR_CompressPCX(from, to, CMP_OWN, 2, 0)),
                                                   CALL(TR_CompressTIF(from, to, CMP_OWN, 2, 0)),
                                                   CALL(TR_CompressALL(from, to, CMP_OWN, 2, 0)),
                                                   CALL(TR_CompressTGA(from, to, CMP_OWN, 2, 0, 1)),
                                                   CALL(TR_DecompressALL(from, to, 24)),
                                                   CALL(TR_DecompressBMP(from, to, 24)),
                                                   CALL(TR_DecompressTGA(from, to, 2)),
                                                   CALL(TR_DecompressTIF(from, to, 8)),
                                                   CALL(TR_DecompressGIF(from, to, 0)),
                                                   CALL(TR_DecompressPCX(from, to, 11)),
                                               });
  }
}

TEST_F(Interface, OtherNullPointersAreRefused) {
  const BITMAPINFO dib = {good.InfoHeader};
  // An array that is present but holds NULL planes is a separate case from a NULL array, and both
  // are tried below.
  BitmapHandle* const no_planes[4] = {};
  ResizeState* state;
  // A real resize state is needed so that the TR_Resize calls fail for their own NULL argument.
  // The ASSERT ends the test if there is none, since state would then be uninitialized. It is
  // released by TR_StopResize near the end.
  ASSERT_EQ(TR_StartResize(1, 1, 2, 2, &state), SUCCESS);
  // Dithering has to be under way on good, or the TR_DitherLine calls below would have a second
  // thing wrong with them. TR_StopDithering ends it.
  ASSERT_EQ(TR_StartDithering(&good, nullptr, 2), SUCCESS);
  TR_AccessBitmap(&good);
  // A call with several pointers is repeated with a different one NULL each time, as in the four
  // calls of TR_Resize. A few pointers are needed only with certain settings: TR_StartCompressData
  // with 1 after its buffer is refused here, while the same call with 0 there must succeed further
  // down.
  ExpectResult(
      ERR_INVALID_PARAMETER,
      {
          CALL(TR_GetBitmapRow(&good, nullptr, 0, 1)),
          CALL(TR_PutBitmapRow(&good, nullptr, 0, 1)),
          CALL(TR_GetBitmapRowCol(&good, nullptr, 0, 0, 1)),
          CALL(TR_PutBitmapRowCol(&good, nullptr, 0, 0, 1)),
          CALL(TR_GetBitmapColors(&indexed, 0, 1, nullptr)),
          CALL(TR_PutBitmapColors(&indexed, 0, 1, nullptr)),
          CALL(TR_StartResize(1, 1, 2, 2, nullptr)),
          CALL(TR_Resize(nullptr, 0, 8, &number, &number, state)),
          CALL(TR_Resize(bytes, 0, 8, nullptr, &number, state)),
          CALL(TR_Resize(bytes, 0, 8, &number, nullptr, state)),
          CALL(TR_Resize(bytes, 0, 8, &number, &number, nullptr)),
          CALL(TR_GetFixedPalette(nullptr, 8)),
          CALL(TR_ConvertBuffer(nullptr, 1, 8, 24, 0, 0, nullptr, nullptr)),
          CALL(TR_DitherLine(&good, nullptr, bytes)),
          CALL(TR_DitherLine(&good, bytes, nullptr)),
          CALL(TR_ColorResBitmap(&good, &empty, 8, CRF_USER_PALETTE, nullptr, 0, nullptr, nullptr)),
          CALL(TR_ConvertColorSpace(nullptr, bytes, 1, CS_BGR, CS_HSV)),
          CALL(TR_ConvertColorSpace(bytes, nullptr, 1, CS_BGR, CS_HSV)),
          CALL(TR_VersionInfo(nullptr)),
          CALL(TR_SetTIFFOption(nullptr)),
          CALL(TR_RemapBitmapIntensity(&good, nullptr, 0)),
          CALL(TR_GetBitmapHistogram(&good, nullptr, 0)),
          CALL(TR_ColorSeparateBitmap(&good, nullptr, SEP_RGB)),
          CALL(TR_ColorSeparateBitmap(&good, no_planes, SEP_RGB)),
          CALL(TR_ColorMergeBitmap(&empty, nullptr, SEP_RGB)),
          CALL(TR_ProcessBitmap(&good, PROC_SIZE, nullptr)),
          CALL(TR_FileInfo(bmp, nullptr)),
          CALL(TR_FileInfoMemory(nullptr, &info, size)),
          CALL(TR_FileInfoMemory(file.data(), nullptr, size)),
          CALL(TR_LoadMemory(nullptr, &empty, 0, ORDER_ANY, 0, TakeRows, nullptr, size)),
          CALL(TR_LoadBitmapMemory(nullptr, &empty, 0, ORDER_ANY, size)),
          CALL(TR_LoadBMPFile(bmp, &empty, nullptr, 24, nullptr)),
          CALL(TR_SaveBitmapMemory(nullptr, &indexed, FMT_BMP, 0, 0, &length)),
          CALL(TR_SaveBitmapMemory(&block, &indexed, FMT_BMP, 0, 0, nullptr)),
          CALL(TR_StartCompressBuffer(&good, nullptr, 192, 99, bytes, CMP_OWN, 2, nullptr)),
          CALL(TR_DecompressFile(jpeg, &good, nullptr, 24, nullptr, 0)),
          CALL(TR_DecompressMemory(nullptr, &good, TakeRows, 24, nullptr, 0, size)),
          CALL(TR_DecompressBitmapMemory(nullptr, &empty, 24, size)),
          CALL(TR_StartCompressData(&good, nullptr, 24, 99, bytes, 0, nullptr, nullptr)),
          CALL(TR_StartCompressData(&good, MoveStream, 24, 99, nullptr, 0, nullptr, nullptr)),
          CALL(TR_StartCompressData(&good, MoveStream, 24, 99, bytes, 1, nullptr, nullptr)),
          CALL(TR_StartDecompressData(&good, nullptr, 99, bytes, 24, nullptr, nullptr, nullptr)),
          CALL(TR_StartDecompressData(&good, MoveStream, 99, nullptr, 24, nullptr, nullptr, nullptr)),
          CALL(TR_PaintDC(nullptr, &good, nullptr, nullptr, &rect, nullptr, SRCCOPY)),
          CALL(TR_PaintDC(dc, &good, nullptr, nullptr, nullptr, nullptr, SRCCOPY)),
          CALL(TR_PaintDCBuffer(dc, &good, nullptr, nullptr, nullptr, nullptr, SRCCOPY, bytes, 0, 1)),
          CALL(TR_PaintDevice(0, nullptr, &good, nullptr, 0, 0)),
          CALL(TR_PaintDCEffect(dc, &good, nullptr, nullptr, nullptr, nullptr, SRCCOPY, EFFECT_ROWS_UP)),
          CALL(TR_PaintEffect(nullptr, &good, nullptr, EFFECT_ROWS_UP)),
          CALL(TR_ChangeFromDIB(&empty, nullptr)),
          CALL(TR_ConvertFromDIB(&empty, nullptr, bytes)),
          CALL(TR_ConvertFromDIB(&empty, &dib, nullptr)),
      });
  // When painting from a buffer, the buffer holds the pixels, so a NULL one is answered like a
  // bitmap without storage. A NULL rectangle in TR_PaintDCBuffer is still a bad parameter, as
  // listed above.
  ExpectResult(
      ERR_NOT_ALLOCATED,
      {
          CALL(TR_PaintDCBuffer(dc, &good, nullptr, nullptr, &rect, nullptr, SRCCOPY, nullptr, 0, 1)),
          CALL(TR_PaintBuffer(0, dc, &good, nullptr, nullptr, 0, 0)),
      });
  // A NULL buffer is ERR_NO_MEMORY for TR_StartCompressBuffer, though a NULL callback in the same
  // call is ERR_INVALID_PARAMETER.
  ExpectResult(ERR_NO_MEMORY,
               {
                   CALL(TR_StartCompressBuffer(&good, TakeOutput, 192, 99, nullptr, CMP_OWN, 2, nullptr)),
                   CALL(TR_CompressBuffer(nullptr)),
               });
  // Which refusal it is depends on whether the Photo CD access library is there.
  EXPECT_LE(TR_GetPCDResolution(bmp, nullptr), 0);
  // The bound accepts 0 and any negative error. A NULL record given to this same call has one
  // definite answer, ERR_NOT_ALLOCATED, in ANullRecordIsRefused.
  EXPECT_LE(TR_LoadPCDFile(nullptr, &empty, TakeRows, 24, nullptr), 0);
  EXPECT_LE(TR_GetPCDResolution(nullptr, &number), 0);
  // Has to come before the successful TR_StartCompressData below. The starts tried so far were
  // refused and must not have opened a session, so even a usable buffer gets this answer.
  ExpectResult(ERR_CODEC_NOT_STARTED, {
                                          CALL(TR_CompressData(bytes)),
                                          CALL(TR_DecompressData(bytes)),
                                      });
  // Here 0 stands for no handle, nothing installed or nothing copied. For TR_SetLoadInfoCallback,
  // NULL is also an ordinary argument: the destructor of FaxDescriber passes it to take its
  // callback away.
  ExpectResult(0, {
                      CALL(TR_DupPalette(nullptr)),
                      CALL(TR_CreateUserMatchTable(nullptr, 2)),
                      CALL(TR_SetUserMatchTable(nullptr)),
                      CALL(TR_LoadCustomQTable(nullptr)),
                      CALL(TR_SetLoadInfoCallback(nullptr)),
                      CALL(TR_SetComment(0, nullptr, 0)),
                      CALL(TR_GetComment(0, nullptr, 9)),
                      CALL(TR_ReadFileComment(bmp, 0, nullptr, 9)),
                      CALL(TR_CreatePaintPalette(nullptr, &good)),
                  });
  // Releasing NULL counts as success. The list also ends the resize and the dithering begun at the
  // top, then opens a compression session as its last step, which the check after it depends on.
  ExpectResult(SUCCESS, {
                            CALL(TR_FreeUserMatchTable(nullptr)),
                            CALL(TR_StopResize(nullptr)),
                            CALL(TR_StopResize(state)),
                            CALL(TR_StopDithering(&good)),
                            CALL(TR_StartCompressData(&good, MoveStream, 24, 99, bytes, 0, nullptr, nullptr)),
                        });
  // With a session open, the NULL buffer is the one thing left to refuse. Without it, the answer
  // to expect would be about the codec not having been started.
  ExpectResult(ERR_INVALID_PARAMETER, {
                                          CALL(TR_CompressData(nullptr)),
                                      });
  // The session is kept by the library and not by the fixture, as this call without arguments
  // shows, so it has to be closed here or it would outlast the test.
  TR_EndCompressData();
}

}  // namespace
}  // namespace truv::test

// Printing through Wine's PostScript driver, with Ghostscript to render the page.

#include <windows.h>
#include <winspool.h>

#include <filesystem>

#include "tests/support/canvas.h"

namespace truv::test {
namespace {

// At this size the four pictures of the test stay apart and on the page: the rightmost ends at 150
// + 40 = 190 of 200 columns, the lowest at 120 + 30 = 150 of 160 rows.
constexpr int kWidth = 40, kHeight = 30;

// Ten by eight inches at 20 dots to the inch, without margins.
constexpr char kPrinterDescription[] = R"ppd(*PPD-Adobe: "4.3"
*NickName: "Truv test"
*LanguageLevel: "2"
*ColorDevice: True
*DefaultResolution: 20dpi
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: ""
*CloseUI: *PageSize
*ImageableArea Letter: "0 0 720 576"
*PaperDimension Letter: "720 576"
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";
// These must agree with the printer description and with the -r20 and -g200x160 options in
// RenderPage: 720 by 576 points are 10 by 8 inches, which at 20 dots to the inch gives 200 by 160.
constexpr int kPageWidth = 200, kPageHeight = 160;

void InstallPrinter(std::string port) {
  std::string description = TempPath("test.ppd");
  // The end is moved back by one so that the string's terminating zero stays out of the file.
  WriteWholeFile(description, Bytes(kPrinterDescription, std::end(kPrinterDescription) - 1));
  char name[] = "Truv test", driver_file[] = "wineps.drv", processor[] = "WinPrint", type[] = "RAW";
  DRIVER_INFO_3A driver = {3, name, nullptr, driver_file, description.data(), driver_file};
  driver.pDefaultDataType = type;
  ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver),
                                  APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY));
  PRINTER_INFO_2A printer = {.pPrinterName = name,
                             .pPortName = port.data(),
                             .pDriverName = name,
                             .pPrintProcessor = processor,
                             .pDatatype = type};
  // AddPrinterA gives a null handle on failure, which ClosePrinter refuses, so one assertion
  // covers both calls.
  ASSERT_TRUE(ClosePrinter(AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&printer))));
  ASSERT_TRUE(SetDefaultPrinterA(name));
}

// Wine can start the host's programs but not wait for them, so the picture gets its name when it is complete.
Picture RenderPage(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path(),
                              rendered = folder / "page.rgb";
  std::string command =
      R"(Z:\bin\sh -c "gs -q -r20 -g200x160 -sDEVICE=ppmraw -o part page.ps; mv part page.rgb")";
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process;
  EXPECT_TRUE(CreateProcessA("Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.string().c_str(), &startup, &process));
  // This gives up after 300 waits of 100 ms, or 30 seconds. Looking for the final name rather than
  // "part" keeps a half-written picture from being read.
  for (int tenths = 0; tenths < 300 && !std::filesystem::exists(rendered); ++tenths) Sleep(100);
  const Bytes bytes = ReadWholeFile(rendered.string());
  if (bytes.size() < 3 * kPageWidth * kPageHeight) return {};
  return Draw(kPageWidth, kPageHeight, [&](int x, int y) {
    // Counting back from the end of the file avoids parsing the PPM header. The first pixel lies 3
    // * 160 * 200 = 96000 bytes before the end and the last one 3 bytes before it; the size check
    // above keeps both within the data.
    const uint8_t* pixel = &*(bytes.end() - 3 * ((kPageHeight - y) * kPageWidth - x));
    return RGB(pixel[0], pixel[1], pixel[2]);
  });
}

TEST(PostScript, APrintedPageShowsEachPictureInItsPlace) {
  const std::string file = TempPath("page.ps");
  ASSERT_NO_FATAL_FAILURE(InstallPrinter(file));
  Bitmap photo = MakeBitmap(Photograph(kWidth, kHeight), {24, VIEW_TOP_DOWN, ORDER_RGB});
  Bitmap text = MakeBitmap(TextPage(kWidth, kHeight), {1}),
         indexed = MakeBitmap(Photograph(kWidth, kHeight), {8});

  // A height of 0 follows from the width, 80 by 60 here, and the position 0, 0 centres the
  // picture: (200 - 80) / 2 = 60 and (160 - 60) / 2 = 50, which is where the expected page has it.
  // The next call leaves out the width instead.
  const HDC dc = TR_PrintBitmapExt(nullptr, &photo, 0, 0, 2 * kWidth, 0, FALSE);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(TR_PrintBitmapExt(dc, &text, 5, 7, 0, kHeight, FALSE), dc);
  EXPECT_EQ(TR_PrintBitmapExt(dc, &indexed, 150, 7, kWidth, kHeight, FALSE), dc);
  // The calls before this one pass FALSE and go on with the same device context. This last one
  // passes TRUE, and only then is the file rendered.
  EXPECT_NE(TR_PrintBitmapFast(dc, &photo, 5, 120, kWidth, kHeight, TRUE), nullptr);

  Picture expected = Draw(kPageWidth, kPageHeight, [](int, int) { return RGB(255, 255, 255); });
  const auto add = [&](Bitmap& bitmap, int left, int top, int zoom) {
    const Picture picture = PictureOf(bitmap);
    for (int y = 0; y < kHeight * zoom; ++y) {
      for (int x = 0; x < kWidth * zoom; ++x) expected.at(left + x, top + y) = picture.at(x / zoom, y / zoom);
    }
  };
  add(photo, 60, 50, 2), add(text, 5, 7, 1), add(indexed, 150, 7, 1), add(photo, 5, 120, 1);
  EXPECT_TRUE(SamePicture(RenderPage(file), expected));
}

}  // namespace
}  // namespace truv::test

/*
 * Drives the library's TWAIN functions against a Scanner and checks the results, the pictures
 * delivered and the order in which the manager is left. A test creates the Scanner, gives it
 * pages, changes its sizes, capabilities, strips or refusals, then calls the library. Since a seed
 * decides a picture, the expected one can be made again for comparison. IsShutDown has to be asked
 * while the Scanner lives, because its destructor unloads the DLL and would hide that it was left
 * loaded.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "tests/support/scanner.h"

namespace truv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Empty names and -1 stand for settings left to the source. Tests change a copy, since
// TR_TwainSetProps writes what it found back into it.
constexpr TwainProps kNoSettings = {"", "", "", "", -1, -1, -1, -1, -1, -1, -1, -1};

Bitmap Original(int bpp, unsigned seed = 1) {
  return RandomBitmap(24, 30, {bpp, VIEW_TOP_DOWN, ORDER_RGB}, seed);
}

void Feed(Scanner& scanner, int count, int bpp = 8) {
  for (int i = 1; i <= count; ++i) {
    // Page i has seed i, counted from 1, so Original(bpp, i) makes it again for comparison.
    Bitmap page = Original(bpp, i);
    scanner.pages.push_back(PageOf(page, bpp > 8 ? SCAN_RGB : SCAN_PALETTE));
  }
}

struct Tray {
  std::vector<Picture> pictures;
  size_t capacity = 100;
};

// The bitmap is the callback's to free. With capacity 2 the first page gives 1 < 2 and goes on,
// the second returns -500, which the acquisition is expected to pass on as its result.
int WINAPI Collect(BitmapHandle* bitmap, void* user) {
  Tray& tray = *static_cast<Tray*>(user);
  tray.pictures.push_back(PictureOf(*bitmap));
  TR_FreeBitmap(bitmap);
  return tray.pictures.size() < tray.capacity ? SUCCESS : -500;
}

int WINAPI ListName(const char* name, int size, void* user) {
  // size counts the terminator. The null user that ExpectNoManager passes is not reached, as no
  // source is listed there.
  static_cast<std::vector<std::string>*>(user)->emplace_back(name, size - 1);
  return std::strcmp(name, "Last wanted") ? SUCCESS : -500;
}

size_t StripsAsked(const Scanner& scanner) {
  size_t strips = 0;
  for (size_t at = 0; (at = scanner.calls.find("2/103/1 ", at)) != std::string::npos; ++at) ++strips;
  return strips;
}

// Each function that needs the manager says so, and leaves nothing loaded.
void ExpectNoManager() {
  Bitmap bitmap;
  TwainProps props = kNoSettings;
  EXPECT_EQ(TR_TwainAcquire(nullptr, &bitmap), ERR_TWAIN_NOT_AVAILABLE);
  EXPECT_EQ(TR_TwainSelect(nullptr), ERR_TWAIN_NOT_AVAILABLE);
  EXPECT_EQ(TR_TwainEnumSources(nullptr, ListName, nullptr), ERR_TWAIN_NOT_AVAILABLE);
  EXPECT_EQ(TR_TwainSetProps(nullptr, &props), ERR_TWAIN_NOT_AVAILABLE);
  EXPECT_FALSE(bitmap.Flags & BMF_ALLOCATED);
  EXPECT_EQ(GetModuleHandleA("twain_32.dll"), nullptr);
}

TEST(Twain, IsNotAvailableWithoutAManager) {
  ExpectNoManager();
  EXPECT_EQ(TR_TwainSetProps(nullptr, nullptr), SUCCESS);
  EXPECT_EQ(TR_TwainAcquire(nullptr, nullptr), ERR_INVALID_PARAMETER);
  EXPECT_EQ(TR_TwainEnumSources(nullptr, nullptr, nullptr), ERR_INVALID_PARAMETER);
}

TEST(Twain, IsNotAvailableFromALibraryWithoutTheEntryPoint) {
  // The file lacks DSM_Entry, so it has to be released again before the error is returned:
  // ExpectNoManager ends by looking for a loaded manager.
  Scanner scanner("photo_cd\\pcdlib32.dll");
  ExpectNoManager();
}

// In the standard's numbers, because the test manager shares the library's names for them.
TEST(Twain, WalksUpAndDownTheStatesForTheFirstOfTwoPages) {
  Scanner scanner;
  Feed(scanner, 2);
  // Rows take 25 bytes, so 500 / 25 = 20 fit, and 30 rows come in the two 2/103/1 calls expected
  // below.
  scanner.buffer_sizes.Preferred = 500;
  Bitmap bitmap;
  ASSERT_EQ(TR_TwainAcquire(GetDesktopWindow(), &bitmap), SUCCESS);
  EXPECT_THAT(scanner.calls,
              testing::StartsWith("1/4/301 1/3/401 1/1/6=100B 1/1/6=103 1/1/6=1 1/9/502 1/2/601 "));
  // The palette, 2/10A/1, is read after the last strip. Ending that transfer, 1/5/701, leaves a
  // page pending and state 6, so a reset, 1/5/7, must drop it before the source may be disabled.
  EXPECT_THAT(scanner.calls,
              testing::EndsWith("1/2/601 1/1/2=1 2/101/1 1/6/1 2/101/1 2/102/1 2/103/1 2/103/1 "
                                "2/10A/1 1/5/701 1/5/7 1/9/501 1/3/402 1/4/302 "));
  EXPECT_TRUE(scanner.dialog.ShowUI && scanner.capabilities[CAP_INDICATORS].Item);
  EXPECT_TRUE(scanner.dialog.hParent == GetDesktopWindow());
  EXPECT_EQ(scanner.application.ProtocolMajor * 10 + scanner.application.ProtocolMinor, 15);
  EXPECT_THAT((std::array{bitmap.XResolution, bitmap.YResolution}), ElementsAre(200, 100));
  EXPECT_TRUE(scanner.IsShutDown());
}

TEST(Twain, GivesEachKindOfPixelItsColours) {
  const struct {
    int bpp, type;
    uint32_t flavor;
    COLORREF (*color)(int index);  // none: those of the original
  } cases[] = {
      {1, SCAN_BLACK_WHITE, 0, [](int i) { return i ? RGB(255, 255, 255) : 0; }},
      {1, SCAN_BLACK_WHITE, 1, [](int i) { return i ? 0 : RGB(255, 255, 255); }},
      {4, SCAN_GRAY, 0, [](int i) { return RGB(17 * i, 17 * i, 17 * i); }},
      {8, SCAN_GRAY, 0, [](int i) { return RGB(i, i, i); }},
      {4, SCAN_PALETTE},
      {8, SCAN_PALETTE},
      {24, SCAN_RGB},
  };
  for (const auto& [bpp, type, flavor, color] : cases) {
    Scanner scanner;
    Bitmap original = Original(bpp), bitmap;
    // The page keeps its random palette, while the loop below repaints the original alone. So for
    // black-white and gray the scale has to come from the type and flavor, not from the source's
    // palette. At 4 bits, index 15 gives 17 * 15 = 255.
    scanner.pages = {PageOf(original, type)};
    // Rows of 5 to 73 bytes with their padding: at every depth the image comes in several strips.
    scanner.buffer_sizes.Preferred = 80;
    scanner.capabilities[0x111F] = {TWTY_UINT16, flavor};
    for (int i = 0; color && i < 1 << bpp; ++i) {
      const RGBQUAD entry = {GetBValue(color(i)), GetGValue(color(i)), GetRValue(color(i))};
      TR_PutBitmapColors(&original, i, 1, &entry);
    }
    ASSERT_EQ(TR_TwainAcquire(nullptr, &bitmap), SUCCESS);
    EXPECT_GE(StripsAsked(scanner), 2u) << bpp << " bits";
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), PictureOf(original))) << bpp << " bits, type " << type;
    EXPECT_EQ(bitmap.Order, bpp > 8 ? ORDER_BGR : ORDER_RGB);
    EXPECT_TRUE(scanner.IsShutDown());
  }
}

TEST(Twain, InvertsInksAndReadsNoMoreColoursThanTheSourceHas) {
  Scanner scanner;
  Feed(scanner, 1);
  // The entry for index 5 comes before that for 0, so the index and not the position must count.
  // In a palette of this type a channel is expected as 255 minus its value: 0, 255, 128 become
  // 255, 0, 127.
  scanner.pages[0].palette = {2, 2, {{5, 0, 255, 128}, {0, 1, 2, 3}}};
  Bitmap bitmap;
  ASSERT_EQ(TR_TwainAcquire(nullptr, &bitmap), SUCCESS);
  RGBQUAD colors[6];
  TR_GetBitmapColors(&bitmap, 0, 6, colors);
  EXPECT_EQ(RGB(colors[5].rgbRed, colors[5].rgbGreen, colors[5].rgbBlue), RGB(255, 0, 127));
  EXPECT_EQ(RGB(colors[0].rgbRed, colors[0].rgbGreen, colors[0].rgbBlue), RGB(254, 253, 252));
  EXPECT_TRUE(scanner.IsShutDown());
}

TEST(Twain, TakesAnUnknownSizeFromTheFrameAndPlacesTiles) {
  Scanner scanner;
  Feed(scanner, 1, 24);
  scanner.pages[0].info.ImageWidth = scanner.pages[0].info.ImageLength = -1;
  // Left 1, top 0.25, right 1.25 and bottom 0.75 inches, as 0x4000 / 65536 = 0.25. At 200 x 100
  // dots per inch that is 0.25 * 200 = 50 by 0.5 * 100 = 50 pixels.
  scanner.frame = {{1, 0}, {0, 0x4000}, {1, 0x4000}, {0, 0xC000}};
  scanner.buffer_sizes = {TWON_DONTCARE32, TWON_DONTCARE32, TWON_DONTCARE32};
  // Moves the 24 x 30 page into the lower right corner, as 26 + 24 = 50 and 20 + 30 = 50. The area
  // that no strip covers has to be black.
  scanner.alter_strip = [](TW_IMAGEMEMXFER& strip) { strip.XOffset = 26, strip.YOffset += 20; };
  Bitmap bitmap, original = Original(24);
  ASSERT_EQ(TR_TwainAcquire(nullptr, &bitmap), SUCCESS);
  const Picture tile = PictureOf(original);
  EXPECT_TRUE(SamePicture(PictureOf(bitmap), Draw(50, 50, [&](int x, int y) {
                            return x < 26 || y < 20 ? 0 : tile.at(x - 26, y - 20);
                          })));
  EXPECT_TRUE(scanner.IsShutDown());
}

// A pixel value that looks random, the same for a pixel whichever strip brings it.
int PackedValueAt(int x, int y, int bpp) {
  // The products wrap as 32-bit numbers. The shift keeps their top 5 bits, enough for the 1 or 4
  // that the mask lets through.
  return (x * 0x9E3779B1u + y * 0x85EBCA77u) >> 27 & ((1 << bpp) - 1);
}

// The image is sent in vertical bands, between the columns given, each in two strips: first every other band,
// then those between them. Each strip's rows start at their first bit, with every unused bit of the buffer
// set.
TEST(Twain, PlacesPackedStripsFromAnyColumnAndLeavesTheirNeighbours) {
  const struct {
    int bpp, width, height;
    std::vector<int> edges;
  } cases[] = {
      {1, 37, 7, {0, 3, 13, 22, 29, 37}},
      {1, 20, 4, {0, 5, 6, 7, 20}},
      {4, 15, 6, {0, 1, 4, 9, 14, 15}},
      {4, 30, 5, {0, 8, 11, 30}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.bpp << " bits, " << test.width << " wide");
    const int bpp = test.bpp;
    std::vector<TW_IMAGEMEMXFER> plan;
    // With edges 0, 3, 13, 22, 29, 37 the bands from 3 and 22 go first, then those from 0, 13 and
    // 29. The later bands so meet finished neighbours within the same byte, which they must not
    // overwrite.
    for (const size_t first : {1, 0}) {
      for (size_t band = first; band + 1 < test.edges.size(); band += 2) {
        const uint32_t x = test.edges[band], columns = test.edges[band + 1] - x;
        // top lies between 1 and height - 1, so neither strip is empty. Ten columns of 1 bit take
        // 2 bytes, and the spare one makes a stride of 3.
        const uint32_t top = 1 + band % (test.height - 1), stride = (columns * bpp + 7) / 8 + 1;
        plan.push_back({TWCP_NONE, stride, columns, top, x, 0});
        plan.push_back({TWCP_NONE, stride, columns, test.height - top, x, top});
      }
    }

    Scanner scanner;
    ScannedPage page = {{{200, 0}, {100, 0}, test.width, test.height}};
    page.info.BitsPerPixel = static_cast<int16_t>(bpp);
    page.info.PixelType = bpp == 1 ? SCAN_BLACK_WHITE : SCAN_GRAY;
    page.rows.assign(plan.size(), Bytes(64));  // one to each strip
    scanner.pages = {page};
    // A row of 64 bytes and its spare byte fill the buffer, so SendStrip sends one row per call
    // and reports the end with the last planned strip. The largest of these, 3 rows of 11 bytes,
    // fits too.
    scanner.buffer_sizes.Preferred = 65;
    scanner.alter_strip = [&, next = size_t{0}](TW_IMAGEMEMXFER& strip) mutable {
      const TW_MEMORY memory = strip.Memory;
      strip = plan[next++];
      strip.BytesWritten = strip.BytesPerRow * strip.Rows;
      strip.Memory = memory;
      auto* bytes = static_cast<uint8_t*>(memory.TheMem);
      std::fill_n(bytes, memory.Length, 0xFF);
      for (uint32_t row = 0; row < strip.Rows; ++row) {
        for (uint32_t column = 0; column < strip.Columns; ++column) {
          // The first pixel is in the highest bits: at 4 bits, column 0 is shifted by 4 and column
          // 1 by 0.
          const uint32_t bit = column * bpp, shift = 8 - bpp - bit % 8;
          uint8_t& byte = bytes[row * strip.BytesPerRow + bit / 8];
          const int value = PackedValueAt(strip.XOffset + column, strip.YOffset + row, bpp);
          byte = static_cast<uint8_t>((byte & ~(((1 << bpp) - 1) << shift)) | value << shift);
        }
      }
    };
    Bitmap bitmap;
    ASSERT_EQ(TR_TwainAcquire(nullptr, &bitmap), SUCCESS);
    EXPECT_EQ(StripsAsked(scanner), plan.size());
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), Draw(test.width, test.height, [&](int x, int y) {
                              const int level = PackedValueAt(x, y, bpp) * 255 / ((1 << bpp) - 1);
                              return RGB(level, level, level);
                            })));
    EXPECT_TRUE(scanner.IsShutDown());
  }
}

TEST(Twain, DeliversPagesUntilTheSourceTheCountOrTheCallbackEnds) {
  // A count of -1 takes all three pages, 0 takes none. In the last case the callback stops the
  // acquisition at its second page.
  const struct {
    int transfer_count;
    size_t capacity, pages;
    int result;
  } cases[] = {{-1, 9, 3, SUCCESS}, {2, 9, 2, SUCCESS}, {0, 9, 0, SUCCESS}, {-1, 2, 2, -500}};
  for (const auto& [transfer_count, capacity, pages, result] : cases) {
    Scanner scanner;
    Feed(scanner, 3);
    TwainProps props = kNoSettings;
    props.TransferCount = transfer_count;
    ASSERT_EQ(TR_TwainSetProps(nullptr, &props), SUCCESS);
    Bitmap bitmap;
    Tray tray = {.capacity = capacity};
    EXPECT_EQ(TR_TwainAcquireExt(nullptr, &bitmap, 0, Collect, &tray), result);
    ASSERT_EQ(tray.pictures.size(), pages);
    for (size_t i = 0; i < pages; ++i) {
      Bitmap original = Original(8, i + 1);
      EXPECT_TRUE(SamePicture(tray.pictures[i], PictureOf(original)));
    }
    EXPECT_FALSE(scanner.dialog.ShowUI || scanner.capabilities[CAP_INDICATORS].Item);
    EXPECT_TRUE(scanner.IsShutDown());
  }
}

TEST(Twain, ShutsDownAfterARefusalAtAnyStep) {
  // A nonzero call number places the refusal in a certain page. A page takes five strips, so the
  // seventh belongs to the second page, when one has arrived. An open that is refused once is
  // expected to be tried again, and an unreadable capability does not stop the pages.
  const struct {
    Refusal refusal;
    int result;
    size_t pages;
  } cases[] = {
      {{DAT_PARENT, MSG_OPENDSM, 0, kTwainFailure, 2}, ERR_TWAIN_LOWMEMORY, 0},
      {{DAT_IDENTITY, MSG_OPENDS, 0, kTwainFailure, 3}, ERR_TWAIN_NODS, 0},
      {{DAT_IDENTITY, MSG_OPENDS, 0, kTwainFailure, 4}, ERR_TWAIN_MAXCONNECTIONS, 0},
      {{DAT_IDENTITY, MSG_OPENDS, 1}, SUCCESS, 3},
      {{DAT_CAPABILITY, MSG_GETCURRENT}, SUCCESS, 3},
      {{DAT_USERINTERFACE, MSG_ENABLEDS, 0, kTwainFailure, 5}, ERR_TWAIN_OPERATIONERROR, 0},
      {{DAT_IMAGEINFO, MSG_GET, 1, kTwainFailure, 6}, ERR_TWAIN_BADCAP, 0},
      {{DAT_IMAGEINFO, MSG_GET, 3, kTwainFailure, 9}, ERR_TWAIN_BADPROTOCOL, 1},
      {{DAT_SETUPMEMXFER, MSG_GET, 0, kTwainFailure, 10}, ERR_TWAIN_BADVALUE, 0},
      {{DAT_IMAGELAYOUT, MSG_GET, 3, kTwainFailure, 11}, ERR_TWAIN_SEQERROR, 2},
      {{DAT_IMAGEMEMXFER, MSG_GET, 7, kTwainFailure, 12}, ERR_TWAIN_BADDEST, 1},
      {{DAT_IMAGEMEMXFER, MSG_GET, 2, TWRC_CANCEL}, ERR_TWAIN_CANCELLED, 0},
      {{DAT_PALETTE8, MSG_GET, 0, kTwainFailure, 1}, ERR_TWAIN_FAILURE, 0},
  };
  for (const auto& [refusal, result, pages] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << refusal.kind << "/" << refusal.message);
    Scanner scanner;
    Feed(scanner, 3);
    scanner.refusal = refusal;
    Bitmap bitmap;
    Tray tray;
    EXPECT_EQ(TR_TwainAcquireExt(nullptr, &bitmap, 0, Collect, &tray), result);
    EXPECT_EQ(tray.pictures.size(), pages);
    EXPECT_FALSE(bitmap.Flags & BMF_ALLOCATED);
    // A source that failed to enable is disabled all the same.
    EXPECT_TRUE(scanner.IsShutDown(refusal.message == MSG_ENABLEDS));
  }
}

TEST(Twain, AFailureThatTheManagerCannotExplainIsAFailureAllTheSame) {
  Scanner scanner;
  Feed(scanner, 1);
  scanner.refusal = {DAT_USERINTERFACE, MSG_ENABLEDS};
  // The condition is there, but asking for it fails, so the general code is expected and not the
  // one for the condition.
  scanner.status_fails = true;
  Bitmap bitmap;
  EXPECT_EQ(TR_TwainAcquire(nullptr, &bitmap), ERR_TWAIN_FAILURE);
  EXPECT_TRUE(scanner.IsShutDown(1));
}

TEST(Twain, KeepsTheImageAndTheManagersCodeWhenClosingFails) {
  for (const Refusal refusal : {Refusal{DAT_PENDINGXFERS, MSG_ENDXFER}, Refusal{DAT_PARENT, MSG_CLOSEDSM}}) {
    Scanner scanner;
    Feed(scanner, 1);
    scanner.refusal = refusal;
    Bitmap bitmap;
    EXPECT_EQ(TR_TwainAcquire(nullptr, &bitmap), SUCCESS);
    EXPECT_TRUE(bitmap.Flags & BMF_ALLOCATED);
    // Closing stopped short, so the DLL stays loaded and IsShutDown is not asked. The Scanner's
    // destructor unloads it before the next round replaces the file.
    EXPECT_NE(GetModuleHandleA("twain_32.dll"), nullptr);
  }
}

TEST(Twain, RefusesImagesAndStripsThatItCannotStore) {
  using Strip = TW_IMAGEMEMXFER;
  // At 24 bits a strip holds 150 / 73 = 2 rows. One column more exceeds the width of 24, and one
  // row further down puts the last strip, rows 28 and 29, past the bottom.
  const struct {
    int result;
    void (*alter_strip)(Strip&);
    void (*alter_info)(TW_IMAGEINFO&);
  } cases[] = {
      {ERR_COMPRESSED_BITS, [](Strip& strip) { strip.Compression = 1; }},
      {ERR_TWAIN_FAILURE, [](Strip& strip) { ++strip.Rows; }},
      {ERR_TWAIN_FAILURE, [](Strip& strip) { ++strip.Columns; }},
      {ERR_TWAIN_FAILURE, [](Strip& strip) { ++strip.YOffset; }},
      {ERR_TWAIN_FAILURE, [](Strip& strip) { strip.XOffset = TWON_DONTCARE32; }},
      {ERR_TWAIN_FAILURE, [](Strip& strip) { strip.BytesPerRow = TWON_DONTCARE32; }},
      {ERR_TWAIN_FAILURE, [](Strip& strip) { strip.BytesPerRow = 0; }},
      {ERR_BAD_BPP, nullptr, [](TW_IMAGEINFO& info) { info.BitsPerPixel = 0; }},
      {ERR_BAD_BPP, nullptr, [](TW_IMAGEINFO& info) { info.BitsPerPixel = 16, info.PixelType = SCAN_GRAY; }},
      {ERR_NOT_SUPPORTED, nullptr, [](TW_IMAGEINFO& info) { info.Planar = TRUE; }},
      {ERR_BAD_SIZE, nullptr, [](TW_IMAGEINFO& info) { info.ImageLength = INT32_MAX; }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    Scanner scanner;
    Feed(scanner, 2, 24);
    scanner.alter_strip = test.alter_strip;
    if (test.alter_info) test.alter_info(scanner.pages[0].info);
    Bitmap bitmap;
    EXPECT_EQ(TR_TwainAcquire(nullptr, &bitmap), test.result);
    EXPECT_FALSE(bitmap.Flags & BMF_ALLOCATED);
    EXPECT_TRUE(scanner.IsShutDown());
  }
}

TEST(Twain, EndsAStripLoopThatTheSourceWouldNotEnd) {
  // A page that starts again brings rows after its 30 have arrived, and a strip without rows or
  // columns adds nothing. Either is expected to fail at that strip, not after 1000 repeats.
  const struct {
    int repeats;
    void (*alter_strip)(TW_IMAGEMEMXFER&);
    size_t strips;
  } cases[] = {{1000, nullptr, 6},  // 30 rows of 25 bytes, 6 to a strip: the sixth comes after the last
               {0, [](TW_IMAGEMEMXFER& strip) { strip.Rows = 0; }, 1},
               {0, [](TW_IMAGEMEMXFER& strip) { strip.Columns = 0; }, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Scanner scanner;
    Feed(scanner, 1);
    scanner.repeats = c.repeats;
    scanner.alter_strip = c.alter_strip;
    Bitmap bitmap;
    EXPECT_EQ(TR_TwainAcquire(nullptr, &bitmap), ERR_TWAIN_FAILURE);
    EXPECT_EQ(StripsAsked(scanner), c.strips);
    EXPECT_FALSE(bitmap.Flags & BMF_ALLOCATED);
    EXPECT_TRUE(scanner.IsShutDown());
  }
}

TEST(Twain, DispatchesMessagesUntilTheSourceOrTheProgramQuits) {
  for (const bool quit : {false, true}) {
    Scanner scanner;
    scanner.request = quit ? 0 : 0x102;
    const HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Posted before the acquisition, so it is waiting when the message loop starts. The window is
    // destroyed only if the loop dispatches what the source does not claim.
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (quit) PostQuitMessage(0);
    Bitmap bitmap;
    EXPECT_EQ(TR_TwainAcquire(nullptr, &bitmap), ERR_TWAIN_CANCELLED);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(scanner.IsShutDown());
  }
}

TEST(Twain, ListsTheSources) {
  Scanner scanner;
  const auto list = [](int result) {
    std::vector<std::string> names;
    EXPECT_EQ(TR_TwainEnumSources(nullptr, ListName, &names), result);
    return names;
  };
  EXPECT_THAT(list(SUCCESS), ElementsAre("Flatbed", "Sheet Feeder"));
  // 34 characters fill the name field without a terminator, so 33 are expected back. ListName
  // stops the list at its second name.
  scanner.names = {std::string(34, 'x'), "Last wanted", "Unseen"};
  EXPECT_THAT(list(-500), ElementsAre(std::string(33, 'x'), "Last wanted"));
  // A failure after the first name ends the list without an error; one on the first name is an
  // error.
  scanner.refusal = {DAT_IDENTITY, MSG_GETNEXT};
  EXPECT_EQ(list(0).size(), 1u);
  scanner.refusal = {DAT_IDENTITY, MSG_GETFIRST};
  EXPECT_EQ(list(ERR_TWAIN_OPERATIONERROR).size(), 0u);
  EXPECT_TRUE(scanner.IsShutDown());
}

TEST(Twain, SelectionStartsOnTheNamedOrDefaultSource) {
  Scanner scanner;
  EXPECT_EQ(TR_TwainSelect(nullptr), SUCCESS);
  EXPECT_EQ(scanner.calls, "1/4/301 1/3/3 1/3/403 1/4/302 ");

  TwainProps props = kNoSettings;
  std::strcpy(props.SourceName, "sheet FEEDER");
  ASSERT_EQ(TR_TwainSetProps(nullptr, &props), SUCCESS);
  scanner.chosen.clear();
  EXPECT_EQ(TR_TwainSelect(nullptr), SUCCESS);
  EXPECT_EQ(scanner.chosen, "Sheet Feeder");
  scanner.refusal = {DAT_IDENTITY, MSG_USERSELECT, 0, TWRC_CANCEL};
  EXPECT_EQ(TR_TwainSelect(nullptr), ERR_TWAIN_CANCELLED);

  // No terminator is left in the field, and the name matches no source. It stays in force all the
  // same, so the selection below fails too.
  std::memset(props.SourceName, 'x', sizeof props.SourceName);
  EXPECT_EQ(TR_TwainSetProps(nullptr, &props), ERR_TWAIN_NODS);
  EXPECT_EQ(TR_TwainSelect(nullptr), ERR_TWAIN_NODS);
  EXPECT_TRUE(scanner.IsShutDown());
}

std::vector<int> NumbersOf(const TwainProps& p) {
  return {p.TransferCount, p.PixelType, p.BitsPerPixel, p.Resolution,
          p.FrameLeft,     p.FrameTop,  p.FrameWidth,   p.FrameHeight};
}

TEST(Twain, UnsetSettingsAreFilledInForTheCallerAlone) {
  Scanner scanner;
  Feed(scanner, 1);
  // The source puts 0x5A5A in the high word, so 16-bit values have to be cut to size: 0xFFFF is
  // then read as -1.
  scanner.capabilities = {{0x1118, {7, 300}}, {0x101, {4, SCAN_RGB}}, {0x112B, {4, 8}}, {1, {1, 0xFFFF}}};
  TwainProps props = kNoSettings;
  ASSERT_EQ(TR_TwainSetProps(nullptr, &props), SUCCESS);
  // A frame counts 1440 to the inch: 8.5 * 1440 = 12240 and 11 * 1440 = 15840.
  EXPECT_THAT(NumbersOf(props), ElementsAre(-1, SCAN_RGB, 8, 300, 0, 0, 12240, 15840));
  EXPECT_STREQ(props.SourceName, "Flatbed");
  EXPECT_THAT(scanner.calls, HasSubstr("1/1/6=1120 "));

  scanner.calls.clear();
  scanner.names = {"Sheet Feeder", "Flatbed"};
  Bitmap bitmap;
  ASSERT_EQ(TR_TwainAcquire(nullptr, &bitmap), SUCCESS);
  // The default is now another source, yet Flatbed is found by its name with 1/3/4 and 1/3/5. The
  // numbers filled in for the caller are not set, so the usual first capabilities follow the
  // opening directly.
  EXPECT_THAT(scanner.calls, HasSubstr("1/3/4 1/3/5 1/3/401 1/1/6=100B 1/1/6=103 "));
  EXPECT_EQ(scanner.chosen, "Flatbed");

  // A pixel type that the settings have no name for is not passed on, while the depth still is.
  scanner.capabilities[0x101] = {TWTY_UINT16, 7};
  props = kNoSettings;
  ASSERT_EQ(TR_TwainSetProps(nullptr, &props), SUCCESS);
  EXPECT_EQ(props.PixelType, -1);
  EXPECT_EQ(props.BitsPerPixel, 8);
  EXPECT_TRUE(scanner.IsShutDown());
}

TEST(Twain, SettingsAreReadBackAndReachEachAcquisition) {
  Scanner scanner;
  Feed(scanner, 1);
  const TW_FRAME whole_glass = scanner.frame;
  TwainProps props = {"Maker", "Family", "Product", "", 5, SCAN_GRAY, 4, 220, 720, -1, 1800, -1};
  ASSERT_EQ(TR_TwainSetProps(nullptr, &props), SUCCESS);
  // The resolution is the source's answer, 220 rounded down to 200. Top and height were left at -1
  // and come from the frame.
  EXPECT_THAT(NumbersOf(props), ElementsAre(5, SCAN_GRAY, 4, 200, 720, 0, 1800, 15840));

  for (const auto& [type, depth] :
       {std::pair{SCAN_RGB, 24}, {SCAN_BLACK_WHITE, -1}, {SCAN_GRAY, 1}, {4, 8}}) {
    TwainProps refused = {.PixelType = type, .BitsPerPixel = depth};
    EXPECT_EQ(TR_TwainSetProps(nullptr, &refused), ERR_INVALID_PARAMETER);
  }

  // TR_TwainSetProps has already set these in the source, so they are cleared to see what the
  // acquisition sets by itself. The settings refused above must not show up in it.
  scanner.capabilities.clear();
  scanner.frame = whole_glass;
  Bitmap bitmap;
  ASSERT_EQ(TR_TwainAcquire(nullptr, &bitmap), SUCCESS);
  for (const auto& [id, value] :
       {std::pair{0x1118, 200u}, {0x1119, 200u}, {0x101, 1u}, {0x112B, 4u}, {1, 5u}}) {
    EXPECT_EQ(+scanner.capabilities[id].Item, value) << std::hex << id;
  }
  // Left is 720 / 1440 = 0.5 inch, 0x8000 as a fraction, and right is (720 + 1800) / 1440 = 1.75.
  const TW_FRAME expected = {{0, 0x8000}, {0, 0}, {1, 0xC000}, {11, 0}};
  EXPECT_EQ(std::memcmp(&scanner.frame, &expected, sizeof expected), 0);
  EXPECT_STREQ(scanner.application.Manufacturer, "Maker");
  EXPECT_STREQ(scanner.application.ProductName, "Product");
  EXPECT_TRUE(scanner.IsShutDown());
}

}  // namespace
}  // namespace truv::test

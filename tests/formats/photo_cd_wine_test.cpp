// Photo CD, against the access library in pcdlib32.c.

#include <bit>

#include "tests/support/files.h"

namespace truv::test {
namespace {

// The access library is looked for only while Truv is being loaded, so each test loads a copy of Truv.
struct PhotoCd : testing::Test {
  void Start(const char* access_library = "pcdlib32.dll", bool beside_truv = true) {
    char path[MAX_PATH];
    GetModuleFileNameA(GetModuleHandleA("truv.dll"), path, MAX_PATH);
    ASSERT_TRUE(CopyFileA(path, TempPath("copy.dll").c_str(), FALSE));
    const std::string source = std::string(path, strrchr(path, '\\')) + "\\photo_cd\\" + access_library;
    CreateDirectoryA(TempPath("pictures").c_str(), nullptr);
    installed = TempPath(beside_truv ? "pcdlib32.dll" : "pictures\\pcdlib32.dll");
    ASSERT_TRUE(CopyFileA(source.c_str(), installed.c_str(), FALSE));

    GetCurrentDirectoryA(MAX_PATH, path);
    SetCurrentDirectoryA(TempPath("pictures").c_str());
    truv = LoadLibraryA(TempPath("copy.dll").c_str());
    SetCurrentDirectoryA(path);
    ASSERT_TRUE(truv);
  }

  void TearDown() override {
    FreeLibrary(truv);
    EXPECT_FALSE(GetModuleHandleA("pcdlib32.dll"));
    DeleteFileA(installed.c_str());
    RemoveDirectoryA(TempPath("pictures").c_str());
  }

  const char* File(const std::string& text) {
    WriteWholeFile(file, Bytes(text.begin(), text.end()));
    return file.c_str();
  }

  // Those since it was last asked.
  static std::string Calls() {
    char* log = std::bit_cast<char*>(GetProcAddress(GetModuleHandleA("pcdlib32.dll"), "calls"));
    const std::string calls = log;
    *log = '\0';
    return calls;
  }

  HMODULE truv = nullptr;
  std::string installed, file = TempPath("picture.pcd");
};

#define COPY(function) std::bit_cast<decltype(&function)>(GetProcAddress(truv, #function))

TEST_F(PhotoCd, LoadsEveryKindUprightAndGivesEverythingBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(COPY(TR_SetPCDResolution)(1), SUCCESS);
  const struct {
    int format, rotation, width, height;
    const char* fetching;
  } kCases[] = {
      {0, 0, 192, 128, "block block "},  // 113 rows and 15
      {0, 4, 128, 192, "load free "},   {0, 5, 192, 128, "load free "},
      {10, 1, 192, 128, "block "},      {13, 7, 128, 192, "load free "},
  };
  for (const auto& kind : kCases) {
    const std::string text =
        "PCD " + std::to_string(kind.format) + " " + std::to_string(kind.rotation) + " 63";
    SCOPED_TRACE(text);
    Bitmap bitmap;
    ASSERT_EQ(COPY(TR_LoadPCDBitmap)(File(text), &bitmap), SUCCESS);
    const std::string probe = "open set format step rotation close ";
    EXPECT_EQ(Calls(), probe + probe + "open set format rotation transform " + kind.fetching + "close ");
    EXPECT_EQ(bitmap.Format, FMT_PCD);
    EXPECT_TRUE(SamePicture(PictureOf(bitmap), Draw(kind.width, kind.height, [&](int x, int y) {
                              const int gray = (x + 7 * y) * (kind.format == 10 ? 16 : 1),
                                        blue = 3 * x + 7 * y;
                              return kind.format ? RGB(gray, gray, gray) : RGB(blue + 2, blue + 1, blue);
                            })));
  }
}

TEST_F(PhotoCd, TheResolutionIsTheOneAskedForIfTheFileOffersIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto width = [&](const char* text) {
    FileInfoRecord info = {};
    EXPECT_EQ(COPY(TR_FileInfo)(File(text), &info), SUCCESS);
    return info.Width;
  };
  EXPECT_EQ(width("PCD 0 0 63"), 96);
  EXPECT_EQ(Calls(), "open format step rotation close ");
  EXPECT_EQ(COPY(TR_SetPCDResolution)(3), SUCCESS);
  for (const int step : {-1, 6}) EXPECT_EQ(COPY(TR_SetPCDResolution)(step), ERR_INVALID_PARAMETER);
  EXPECT_EQ(width("PCD 0 0 63"), 768);
  EXPECT_EQ(width("PCD 0 0 7"), 96);

  std::array<int, 6> offered;
  EXPECT_EQ(COPY(TR_GetPCDResolution)(File("PCD 0 0 13"), offered.data()), SUCCESS);
  EXPECT_EQ(offered, (std::array{1, 0, 1, 1, 0, 0}));
  for (const char* text : {"PCD 0 0 0", "PCD 0 0 63 format", "other"}) {
    EXPECT_EQ(COPY(TR_GetPCDResolution)(File(text), offered.data()), ERR_READ) << text;
  }
}

TEST_F(PhotoCd, AFailureOrAStopStillClosesTheImage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const struct {
    const char* text;
    int result;
    const char* last_calls;
  } kCases[] = {
      {"PCD 0 0 1 step", ERR_UNKNOWN_FORMAT, "step close "},
      {"PCD 0 0 1 transform", ERR_READ, "transform close "},
      {"PCD 0 0 1 block", 0, "block close "},
      {"PCD 0 4 1 load", ERR_NO_MEMORY, "load close "},
      {"PCD 0 4 1", 77, "load free close "},
  };
  for (const auto& [text, result, last_calls] : kCases) {
    Bitmap bitmap;
    RowLog log = {.stop_after = 2, .stop_value = 77};
    EXPECT_EQ(COPY(TR_LoadPCDFile)(File(text), &bitmap, RowLog::Callback, 24, &log), result) << text;
    EXPECT_TRUE(Calls().ends_with(last_calls)) << text;
  }
  Bitmap bitmap;
  EXPECT_EQ(COPY(TR_LoadPCDFile)("missing.pcd", &bitmap, RowLog::Callback, 24, nullptr), ERR_UNKNOWN_FORMAT);
}

TEST_F(PhotoCd, AFileInMemoryIsNotTakenForOneOnDisk) {
  ASSERT_NO_FATAL_FAILURE(Start());
  char folder[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, folder);
  SetCurrentDirectoryA(TempPath("").c_str());
  file = TempPath("DUMMY");
  File("PCD 0 0 63");
  FileInfoRecord info;
  EXPECT_EQ(COPY(TR_FileInfoMemory)("no picture", &info, 10), ERR_UNKNOWN_FORMAT);
  SetCurrentDirectoryA(folder);
}

TEST_F(PhotoCd, IsNotAvailableFromAnIncompleteLibraryOrOneInTheCurrentDirectory) {
  for (const bool incomplete : {true, false}) {
    if (truv) TearDown();
    ASSERT_NO_FATAL_FAILURE(Start(incomplete ? "incomplete.dll" : "pcdlib32.dll", incomplete));
    Bitmap bitmap;
    RowLog log;
    int offered[6];
    EXPECT_EQ(COPY(TR_LoadPCDBitmap)(File("PCD 0 0 63"), &bitmap), ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(COPY(TR_LoadPCDFile)(file.c_str(), &bitmap, RowLog::Callback, 24, &log), 0);
    EXPECT_EQ(COPY(TR_GetPCDResolution)(file.c_str(), offered), 0);
  }
}

}  // namespace
}  // namespace truv::test

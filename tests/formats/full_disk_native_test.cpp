// A save that runs out of room leaves the file that was there as it was, or none where there was none.

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/guarantees/formats.h"
#include "tests/support/tools.h"

namespace truv::test {
namespace {

namespace fs = std::filesystem;

// A folder of its own, so that a file left behind in it shows.
std::string EmptyFolder(const std::string& name) {
  const std::string folder = TempPath(name);
  // Files left by an earlier run would otherwise be counted as left behind by the save.
  fs::remove_all(folder);
  fs::create_directory(folder);
  return folder;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator gives no fixed order, and the tests compare whole lists.
  std::ranges::sort(names);
  return names;
}

// No file that the process writes may grow beyond `bytes` while it lives.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the library can report. It stays ignored after the limit is
    // gone.
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. Keeping the hard one lets the destructor raise the limit
    // again without privileges.
    const rlimit limit = {bytes, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }

  rlimit old;
};

Bitmap PictureToSave(const FileKind& kind) {
  if (kind.format == FMT_MAC) return RandomBitmap(576, 720, {1});
  return RandomBitmap(240, 160, {kind.bpp});
}

TEST(FullDisk, EveryWriterLeavesTheFileAsItWasOrNone) {
  const Bytes old_file(5000, 0xA5);
  for (const FileKind& kind : AllFileKinds()) {
    Bitmap bitmap = PictureToSave(kind);
    const std::string folder = EmptyFolder("full"), path = folder + "/picture";
    // A first save without a limit proves that the picture can be written and tells how large the
    // file gets.
    ASSERT_EQ(TR_SaveBitmap(path.c_str(), &bitmap, kind.format, 0, kQuality), SUCCESS) << kind;
    const auto whole_size = static_cast<rlim_t>(fs::file_size(path));
    for (const bool existing : {true, false}) {
      fs::remove(path);
      if (existing) WriteWholeFile(path, old_file);
      int result;
      {
        // Half the size makes the save fail partway. The inner block lifts the limit before the
        // next round writes `old_file`, whose 5000 bytes may be more than half of a small
        // picture's file.
        const FileSizeLimit limit(whole_size / 2);
        result = TR_SaveBitmap(path.c_str(), &bitmap, kind.format, 0, kQuality);
      }
      EXPECT_EQ(result, ERR_WRITE) << kind;
      // Listing the folder, and not only looking at the target, also catches temporary files that
      // were not removed.
      EXPECT_EQ(FilesIn(folder), existing ? std::vector<std::string>{"picture"} : std::vector<std::string>{})
          << kind;
      if (existing) {
        EXPECT_EQ(ReadWholeFile(path), old_file) << kind;
      }
    }
  }
}

TEST(FullDisk, ConvertingAFileLeavesTheTargetAsItWas) {
  const std::string folder = EmptyFolder("convert"), source = TempPath("convert.tif");
  const std::string target = folder + "/picture.jpg";
  Bitmap bitmap = MakeBitmap(Photograph(1800, 1200), {24});
  WriteWholeFile(source, Save(bitmap, FMT_TIFF));
  const Bytes old_file(5000, 0x5A);
  WriteWholeFile(target, old_file);
  {
    // Source and old target are written before this, so the limit applies to the conversion alone.
    const FileSizeLimit limit(20000);
    EXPECT_EQ(TR_ConvertFile(source.c_str(), target.c_str(), FMT_JFIF, 24, kQuality, 0, 0), ERR_WRITE);
  }
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"picture.jpg"});
  EXPECT_EQ(ReadWholeFile(target), old_file);
}

// ---- On a small disk of its own ----

// Runs `job` in a child process that has a tmpfs of `bytes` at `folder`, which no one else sees. Returns the
// job's exit code, or -1 when no such disk can be had.
int OnSmallDisk(const std::string& folder, size_t bytes, const std::function<int()>& job) {
  const pid_t child = fork();
  if (child == 0) {
    // Both ids are read before unshare, because in a new user namespace they show as unmapped
    // until the maps are written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
      // Someone other than root gets a mount namespace of his own inside a user namespace.
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(255);
      // An unprivileged process may write gid_map only after setgroups is denied. Each stream is a
      // temporary that closes at the end of its statement, so the writes reach the kernel in this
      // order.
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << uid << ' ' << uid << " 1";
      std::ofstream("/proc/self/gid_map") << gid << ' ' << gid << " 1";
    }
    const std::string size = "size=" + std::to_string(bytes);
    // Making the mounts private first keeps the tmpfs from spreading to the parent's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
      _exit(255);
    }
    // The child leaves by _exit, so it does not run the exit handlers copied from the test
    // program. 255 is taken for a missing disk, so a job must return less.
    _exit(job());
  }
  int status = 0;
  // A child killed by a signal also gives -1, like a disk that could not be mounted.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// Leaves `room` bytes free on the disk that holds `folder`.
void FillDisk(const std::string& folder, uint64_t room) {
  struct statvfs disk;
  statvfs(folder.c_str(), &disk);
  const uint64_t free = uint64_t{disk.f_bavail} * disk.f_frsize;
  // With no more than `room` bytes free, no filler is written.
  if (free > room) WriteWholeFile(folder + "/filler", Bytes(free - room));
}

TEST(FullDisk, AFailedAppendLeavesTheEarlierPagesAndTheirTable) {
  const FileKind kinds[] = {{"Dcx", FMT_PCX, 8}, {"Wfx", FMT_WFX_G4, 1}, {"Tiff", FMT_TIFF_LZW, 8}};
  for (const FileKind& kind : kinds) {
    const std::string disk = EmptyFolder("disk"), kept = TempPath("kept");
    const std::string path = disk + "/pages";
    for (const int width : {40, 60}) {
      Bitmap page = RandomBitmap(width, 30, {kind.bpp}, width);
      ASSERT_EQ(TR_SaveFile(path.c_str(), &page, kind.format, 0, 0, SVF_APPEND_PAGE, nullptr, nullptr),
                SUCCESS);
    }
    const Bytes two_pages = ReadWholeFile(path);
    std::string seen_before;
    if (kind.format == FMT_PCX) {
      ASSERT_TRUE(RunTool("identify " + path, &seen_before));
    }
    // The two pages were made on the ordinary disk. The tmpfs will hide this folder, so the job
    // writes them again from memory.
    fs::remove(path);

    Bitmap third = RandomBitmap(1000, 800, {kind.bpp}, 3);
    // The child works on a copy of the test's memory, and its disk vanishes with it. Results come
    // back only through the exit code and through `kept`, which lies outside `disk`.
    const int result = OnSmallDisk(disk, 256 * 1024, [&] {
      WriteWholeFile(path, two_pages);
      // The pages are in place before the disk is filled, so only the append runs short: about 8
      // KB remain for a picture of 100000 bytes or more.
      FillDisk(disk, 8192);
      const int saved =
          TR_SaveFile(path.c_str(), &third, kind.format, 0, 0, SVF_APPEND_PAGE, nullptr, nullptr);
      fs::copy_file(path, kept, fs::copy_options::overwrite_existing);
      const bool tidy = FilesIn(disk) == std::vector<std::string>{"filler", "pages"};
      return saved == ERR_WRITE ? (tidy ? 0 : 2) : 1;
    });
    ASSERT_NE(result, -1) << "No small disk could be mounted";
    EXPECT_NE(result, 1) << kind << ": the save did not give ERR_WRITE";
    EXPECT_NE(result, 2) << kind << ": the save left a file behind";

    const Bytes left = ReadWholeFile(kept);
    EXPECT_EQ(left, two_pages) << kind;
    // Asking for a third page must end at page 2, which shows that the page table does not count
    // the failed one.
    SelectPage(3);
    EXPECT_EQ(InfoOf(left).PageNumber, 2) << kind;
    for (const int page : {1, 2}) {
      SelectPage(page);
      Bitmap loaded = Load(left), saved = Load(two_pages);
      EXPECT_TRUE(SamePicture(PictureOf(loaded), PictureOf(saved))) << kind << page;
    }
    SelectPage(0);
    std::string seen_after;
    if (kind.format == FMT_PCX) {
      // The output of identify contains the file's path, so the copy goes back to the path used
      // the first time.
      fs::copy_file(kept, path, fs::copy_options::overwrite_existing);
      ASSERT_TRUE(RunTool("identify " + path, &seen_after));
      EXPECT_EQ(seen_after, seen_before);
    }
  }
}

}  // namespace
}  // namespace truv::test

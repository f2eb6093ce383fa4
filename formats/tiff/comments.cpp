#include "formats/tiff/comments.h"

#include "formats/format_table.h"

namespace truv {
namespace {

std::array<std::span<uint8_t>, kCommentTags.size()> g_comments;

void FreeComment(std::span<uint8_t>& text) { FreeMemory(std::exchange(text, {}).data()); }

// Ends the part of a text of `count` bytes that fits into the buffer with a NUL, and returns that part.
std::span<uint8_t> PlaceText(char* buffer, UINT size, size_t count) {
  if (!buffer || size == 0 || count == 0) return {};
  const size_t length = std::min<size_t>(size, count) - 1;
  buffer[length] = 0;
  return {reinterpret_cast<uint8_t*>(buffer), length};
}

// ---- The page ----

// A position that no offset of the file functions reaches fails as a seek; one past the end of the file
// fails the read that follows.
int SeekForLink(ByteReader& in, int64_t position) {
  if (position > kMaxBytes) return ERR_SEEK;
  Seek(in, position);
  return SUCCESS;
}

// Moves on to the next directory. `last` tells that the chain ends here.
int FollowLink(ByteReader& in, TiffHeader& header, bool& last) {
  TRY(SeekForLink(in, LinkPosition(header)));
  const uint32_t next = ReadTiffLong(in, header);
  TRY(in.status);
  last = next <= kTiffHeaderSize;
  if (last) return SUCCESS;
  TRY(SeekForLink(in, next));
  header.directory = next;
  header.entry_count = ReadTiffShort(in, header);
  return in.status;
}

// Follows every link that leads beyond the header, and goes round a loop in the chain as often as the page
// number says. Brent's method finds such a loop, whose whole laps are then left out, so the walk takes at
// most about three steps for each directory that it meets.
int GoToCommentPage(ByteReader& in, TiffHeader& header, int number) {
  int64_t steps = std::max(number, 1) - 1;
  int64_t marked = header.directory, marked_step = 0;
  bool last = false;
  for (int64_t step = 1; step <= steps && !last; ++step) {
    TRY(FollowLink(in, header, last));
    if (header.directory == marked) {
      steps = step + (steps - step) % (step - marked_step);  // the chain repeats with this period
    } else if (step >= 2 * marked_step) {
      marked = header.directory;
      marked_step = step;
    }
  }
  return SUCCESS;
}

// ---- The text ----

// The text is taken to stand at an offset even when it would fit into the entry, as the writer puts it there.
int ReadText(ByteReader& in, const TiffEntry& entry, char* buffer, UINT size) {
  if (entry.count > kMaxBytes) return ERR_READ;
  if (const std::span text = PlaceText(buffer, size, entry.count); !text.empty()) {
    Seek(in, entry.value);
    TRY(ReadBytes(in, text));
  }
  return static_cast<int>(entry.count);
}

int ReadComment(ByteReader& in, TiffTag tag, char* buffer, UINT size) {
  FileInfoRecord info = {};
  if (GetTiffFileInfo(in, info) != SUCCESS || info.Format != FMT_TIFF) return 0;
  TiffHeader header;
  TRY(ReadTiffHeader(in, header));
  TRY(GoToCommentPage(in, header, g_file_options.PageNumber));
  for (int i = 0; i < header.entry_count; ++i) {
    const TiffEntry entry = ReadTiffEntry(in, header, i);
    TRY(in.status);
    if (entry.tag == tag) return ReadText(in, entry, buffer, size);
  }
  return 0;
}

}  // namespace

std::span<const uint8_t> CommentText(size_t slot) { return g_comments[slot]; }

void FreeAllComments() { std::ranges::for_each(g_comments, FreeComment); }

}  // namespace truv

using namespace truv;

int WINAPI TR_SetComment(UINT slot, const char* text, UINT count) {
  if (slot >= g_comments.size() || count > kMaxBytes) return ERR_INVALID_PARAMETER;
  FreeComment(g_comments[slot]);
  if (text && count > 0) {
    Buffer<> copy;
    TRY(copy.Allocate(count));
    std::memcpy(copy.data(), text, count);
    g_comments[slot] = {copy.Release(), count};
  }
  return static_cast<int>(count);
}

int WINAPI TR_GetComment(UINT slot, char* buffer, UINT size) {
  if (slot >= g_comments.size()) return ERR_INVALID_PARAMETER;
  const std::span stored = g_comments[slot], text = PlaceText(buffer, size, stored.size());
  std::copy_n(stored.begin(), text.size(), text.begin());
  return static_cast<int>(stored.size());
}

int WINAPI TR_ReadFileComment(const char* name, UINT slot, char* buffer, UINT size) {
  if (slot >= g_comments.size()) return ERR_INVALID_PARAMETER;
  if (!name) return ERR_OPEN;
  ByteReader in;
  TRY(Open(in, name));
  const int result = ReadComment(in, kCommentTags[slot], buffer, size);
  return in.file->failure != SUCCESS ? in.file->failure : result;
}

// CALS raster files of type 1: sixteen text records, then a T.6 stream.

#include "formats/decimal.h"
#include "formats/fax/stream.h"
#include "formats/format_table.h"

namespace truv {
namespace {

constexpr int kRecordSize = 128;
constexpr int kDataOffset = 16 * kRecordSize;
constexpr int kRecordsRead = 11;
// The two records after these may hold any keyword, but may not be blank.
constexpr int kRecordsChecked = 9;  // these have to start with a keyword
constexpr int kMaxSize = 99999;     // five digits are written
constexpr int kT6RasterType = 1;
constexpr int kCoderCannotStart = 0;  // the result of a load or save whose fax coder has no memory

struct CalsHeader {
  // Stands when no record has an `rtype`. The zero sizes below make a header without `rpelcnt`
  // fail in ReadCalsHeader.
  int raster_type = kT6RasterType;
  int width = 0;
  int height = 0;
};

// ---- Parsing ----

// Empty when there is none left.
std::string_view TakeWord(std::string_view& text) {
  constexpr std::string_view kDelimiters = " ,:;\t\n";
  // A search that finds nothing gives npos, which std::min turns into the rest of the text. The
  // colon is a delimiter, so "rtype: 1" yields "rtype" and then "1".
  text.remove_prefix(std::min(text.find_first_not_of(kDelimiters), text.size()));
  const std::string_view word(text.data(), std::min(text.find_first_of(kDelimiters), text.size()));
  text.remove_prefix(word.size());
  return word;
}

// -1 stands for a word that is no number.
int TakeValues(std::string_view text, std::initializer_list<int*> values) {
  // "rpelcnt: 01728,02200" gives 1728 and 2200. A missing value is an error at once, whereas a
  // malformed one becomes -1 and is left to the caller: as a size it is refused later, as a raster
  // type it counts as not being type 1.
  for (int* value : values) {
    const std::string_view word = TakeWord(text);
    if (word.empty()) return ERR_READ;
    *value = ParseNumber(word).value_or(-1);
  }
  return SUCCESS;
}

int ParseRecord(std::string_view text, bool checked, CalsHeader& header) {
  constexpr std::string_view kWithoutValues[] = {"srcdocid", "dstdocid", "txtfilid", "figid",
                                                 "srcgph",   "doccls",   "notes"};
  const std::string_view keyword = TakeWord(text);
  // Takes values that only have to be present.
  int unused;
  if (keyword.empty()) return ERR_READ;
  if (keyword == "rtype") return TakeValues(text, {&header.raster_type});
  if (keyword == "rpelcnt") return TakeValues(text, {&header.width, &header.height});
  if (keyword == "rorient") return TakeValues(text, {&unused, &unused});
  if (keyword == "rdensity") return TakeValues(text, {&unused});
  // The file's own writer spells the tenth record "rdensty", which matches nothing here and passes
  // because that record is not checked.
  return !checked || std::ranges::count(kWithoutValues, keyword) ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

int ReadCalsHeader(ByteReader& in, CalsHeader& header) {
  for (int i = 0; i < kRecordsRead; ++i) {
    // The extra byte stays zero and ends the string even when a record fills all 128 bytes. Zero
    // padding ends it sooner.
    uint8_t record[kRecordSize + 1] = {};
    TRY(ReadBytes(in, {record, kRecordSize}));
    TRY(ParseRecord(reinterpret_cast<const char*>(record), i < kRecordsChecked, header));
  }
  return header.width > 0 && header.height > 0 ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

// ---- Writing ----

void EndRecord(ByteWriter& out) {
  WriteByte(out, '\n');
  // "rtype: 1" and its newline take 9 bytes, so 119 zeros follow. This works from the position in
  // the file, so the first record has to start at 0.
  WriteZeros(out, RoundUp(Position(out), kRecordSize) - Position(out));
}

void WriteRecords(ByteWriter& out, std::initializer_list<std::string_view> records) {
  for (const std::string_view text : records) {
    WriteText(out, text);
    EndRecord(out);
  }
}

void WriteFiveDigits(ByteWriter& out, int value) {
  // 1728 becomes "01728". A value above 99999 would lose its leading digits, which is why
  // SaveCalsFile passes kMaxSize on.
  for (int unit = 10000; unit > 0; unit /= 10) WriteByte(out, '0' + value / unit % 10);
}

void WriteCalsHeader(ByteWriter& out, int width, int height) {
  // The order counts: these eight and `rpelcnt` are the nine records whose keywords ReadCalsHeader
  // checks.
  WriteRecords(out, {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE", "srcgph: NONE",
                     "doccls: UNCLASS", "rtype: 1", "rorient: 000,270"});
  WriteText(out, "rpelcnt: ");
  WriteFiveDigits(out, width);
  WriteByte(out, ',');
  WriteFiveDigits(out, height);
  EndRecord(out);
  // The standard spells it so, and other readers insist on it.
  WriteRecords(out, {"rdensty: 0200", "notes: NONE"});
  // Eleven records end at 1408, so 640 zeros stand in for the other five.
  WriteZeros(out, kDataOffset - Position(out));
}

}  // namespace

int GetCalsFileInfo(ByteReader& in, FileInfoRecord& info) {
  CalsHeader header;
  TRY(ReadCalsHeader(in, header));
  SetImageInfo(info, FMT_CALS, header.width, header.height, 1);
  SetCompressionName(info, "CALS Raster");
  return SUCCESS;
}

int ReadCalsFile(ByteReader& in, RowSink& sink) {
  CalsHeader header;
  TRY(ReadCalsHeader(in, header));
  // ReadCalsHeader stops after eleven of the sixteen records. In a file that ends before the data,
  // this seek fails and sets `status`, and the reader then has nothing to give.
  Seek(in, kDataOffset);
  const FaxCoding coding =
      header.raster_type == kT6RasterType ? FaxCoding::kT6 : FaxCoding::kT4OneDimensional;
  return DecodeFaxPage(InputFrom(in), DescribeFaxImage(FMT_CALS, header.width, header.height), coding, false,
                       sink, kCoderCannotStart);
}

int SaveCalsFile(const SaveRequest& request) {
  RowSource source;
  // Settles the size limit before Create can empty an existing file.
  TRY(BeginFaxRows(source, request, kMaxSize));
  ByteWriter out;
  TRY(Create(out, request.name));
  // Returns nothing, as a failed write stays in `status` and comes out of Finish at the latest.
  WriteCalsHeader(out, source.description.Width, source.description.Height);
  TRY(WriteFaxStream(source, OutputTo(out), kCoderCannotStart));
  return Finish(out);
}

}  // namespace truv

using namespace truv;

int WINAPI TR_LoadCALSFile(const char* name, BitmapHandle* bitmap, LoadRowCallback callback, int bpp,
                           void* user) {
  return LoadFormatFile(ReadCalsFile, name, bitmap, callback, bpp, user, {.null_name = 0});
}

int WINAPI TR_LoadCALSBitmap(const char* name, BitmapHandle* bitmap) {
  return LoadFormatBitmap(ReadCalsFile, name, bitmap);
}

int WINAPI TR_SaveCALSBitmap(const char* name, BitmapHandle* bitmap) {
  return SaveCalsFile({name, bitmap, FMT_CALS, 1});
}

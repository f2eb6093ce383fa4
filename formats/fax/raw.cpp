// Headerless fax files: a bare stream, which the application has to describe.

#include "formats/fax/stream.h"
#include "formats/format_table.h"

namespace truv {
namespace {

LoadInfoCallback g_load_info_callback = nullptr;

// Only the low byte of the callback's format counts, and only codes from FMT_FAX_G3_1D to
// FMT_FAX_G4 pass. With no callback the file is not touched.
int AskApplication(ByteReader& in, LoadInfoRecord& page) {
  if (!g_load_info_callback) return ERR_UNKNOWN_FORMAT;
  // The callback gets the bare file handle, so it must find the file at its start.
  TRY(SeekTo(*in.file, 0));
  page = {};
  TRY(g_load_info_callback(in.file->handle, &page));
  page.Format = LOBYTE(page.Format);
  return page.Format >= FMT_FAX_G3_1D && page.Format <= FMT_FAX_G4 ? SUCCESS : ERR_UNKNOWN_FORMAT;
}

}  // namespace

int GetRawFaxFileInfo(ByteReader& in, FileInfoRecord& info) {
  LoadInfoRecord page;
  // The application's "no" may be any number, ERR_NO_MEMORY's too.
  if (AskApplication(in, page) != SUCCESS) return ERR_UNKNOWN_FORMAT;
  DescribeFaxPage(page, info);
  return SUCCESS;
}

int ReadRawFaxFile(ByteReader& in, RowSink& sink) {
  LoadInfoRecord page;
  TRY(AskApplication(in, page));
  // The callback may have moved the file, so reading resumes at the offset it gave.
  Seek(in, page.DataOffset);
  return ReadFaxStream(InputFrom(in), page, sink);
}

int SaveRawFaxFile(const SaveRequest& request) {
  RowSource source;
  // There is no header whose fields could limit the size, hence INT32_MAX.
  TRY(BeginFaxRows(source, request, INT32_MAX));
  ByteWriter out;
  TRY(Create(out, request.name));
  TRY(WriteFaxStream(source, OutputTo(out)));
  return Finish(out);
}

}  // namespace truv

LoadInfoCallback WINAPI TR_SetLoadInfoCallback(LoadInfoCallback callback) {
  return std::exchange(truv::g_load_info_callback, callback);
}

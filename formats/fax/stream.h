// A page that is one coded stream, between the fax coders and the rows of a load or a save.

#pragma once

#include "formats/fax/decoder.h"
#include "formats/fax/encoder.h"
#include "formats/format.h"

namespace truv {

// What a probe tells of a page.
void DescribeFaxPage(const LoadInfoRecord& page, FileInfoRecord& info);

// Black on white, top row first, of no stated resolution.
ImageDescription DescribeFaxImage(int format, int width, int height);

// For both, the input is at the page's coded data. `without_memory` is the result when the decoder cannot
// have its memory.
int DecodeFaxPage(FaxInput input, const ImageDescription& image, FaxCoding coding, bool lsb_first,
                  RowSink& sink, int without_memory = ERR_NO_MEMORY);
int ReadFaxStream(FaxInput input, const LoadInfoRecord& page, RowSink& sink);

// BeginSaveRows for the fax encoder.
int BeginFaxRows(RowSource& source, const SaveRequest& request, int max_size);

// The coding that the request's format stands for, with EOLs that end on a byte.
FaxParams FaxParamsOf(const RowSource& source);

// Shows each row to `watch(const uint8_t* row)` as it is coded. `without_memory` is the result when the
// encoder cannot have its memory.
template <class Watch>
int WriteFaxStream(RowSource& source, const FaxParams& params, FaxOutput output, Watch watch,
                   int without_memory = ERR_NO_MEMORY) {
  FaxEncoder encoder;
  if (StartFaxEncode(encoder, params, output) != SUCCESS) return without_memory;
  TRY(EncodeRows(source, VIEW_TOP_DOWN, [&](std::span<uint8_t> row) {
    watch(row.data());
    return EncodeFaxRow(encoder, row.data());
  }));
  return EndFaxPage(encoder);
}

int WriteFaxStream(RowSource& source, FaxOutput output, int without_memory = ERR_NO_MEMORY);

}  // namespace truv

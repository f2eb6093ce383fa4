/*
 * Links the fax coders with the rows of a load or a save, for the formats that hold a page as one
 * coded stream. A load hands a page record to ReadFaxStream, which turns it into an image
 * description and lets DecodeFaxPage pass the sink one decoded row at a time. A save must call
 * BeginFaxRows before WriteFaxStream, because the coding and the width are taken from the source.
 */
#include "formats/fax/stream.h"

namespace truv {
namespace {

FaxCoding CodingOf(int format) {
  switch (format) {
    case FMT_FAX_G3_1D:
    case FMT_WFX_G3:
    case FMT_ICA_G3_1D: return FaxCoding::kT4OneDimensional;
    case FMT_FAX_G3_2D:
    case FMT_ICA_G3_2D: return FaxCoding::kT4TwoDimensional;
    // Every code without a case counts as Group 4, so a new Group 3 format needs its own case
    // above.
    default: return FaxCoding::kT6;
  }
}

int ViewOf(const LoadInfoRecord& page) { return page.Flags & LIF_TOP_DOWN ? VIEW_TOP_DOWN : VIEW_BOTTOM_UP; }

}  // namespace

void DescribeFaxPage(const LoadInfoRecord& page, FileInfoRecord& info) {
  SetImageInfo(info, page.Format, page.Width, page.Height, page.BitsPerPixel);
  SetCompressionName(info,
                     CodingOf(page.Format) == FaxCoding::kT6 ? "CCITT Group 4 Fax" : "CCITT Group 3 Fax");
  info.ViewPerspective = ViewOf(page);
  info.Order = page.Flags & LIF_RGB_ORDER ? ORDER_RGB : ORDER_BGR;
  info.XResolution = page.XResolution;
  info.YResolution = page.YResolution;
}

ImageDescription DescribeFaxImage(int format, int width, int height) {
  return {format, width, height, 1, VIEW_TOP_DOWN, ORDER_BGR, 2, {ToQuad(kWhite), ToQuad(kBlack)}};
}

int DecodeFaxPage(FaxInput input, const ImageDescription& image, FaxCoding coding, bool lsb_first,
                  RowSink& sink, int without_memory) {
  TRY(BeginRows(sink, image));
  FaxDecoder decoder;
  if (const int started = StartFaxDecode(decoder, {coding, image.width, lsb_first}, input);
      started != SUCCESS) {
    // Holding the tables means that they loaded and a later step of the start failed.
    return decoder.holds_tables ? without_memory : started;  // tables that do not load keep their own code
  }
  for (int y = 0; y < image.height; ++y) {
    TRY(DecodeFaxRow(decoder, sink.row.data(), y == image.height - 1));
    TRY(DeliverRow(sink));
  }
  return SUCCESS;
}

int ReadFaxStream(FaxInput input, const LoadInfoRecord& page, RowSink& sink) {
  if (page.BitsPerPixel != 1) return ERR_INVALID_PARAMETER;
  ImageDescription image = DescribeFaxImage(page.Format, page.Width, page.Height);
  image.view = ViewOf(page);
  image.resolution = {page.XResolution, page.YResolution};
  // Only the palette is swapped. The decoded bits stay the same, but 0 now shows as black.
  if (page.Flags & LIF_BLACK_IS_ZERO) std::swap(image.colors[0], image.colors[1]);
  return DecodeFaxPage(input, image, CodingOf(page.Format), page.Flags & LIF_LSB_FIRST, sink);
}

int BeginFaxRows(RowSource& source, const SaveRequest& request, int max_size) {
  // Zero bits are light here, to agree with DescribeFaxImage, whose color 0 is white.
  return BeginSaveRows(source, request, {.depths = {1}, .max_size = max_size, .zero_bits = ZeroBits::kLight});
}

FaxParams FaxParamsOf(const RowSource& source) {
  return {.coding = CodingOf(source.request.format), .width = source.description.Width, .aligned_eols = true};
}

int WriteFaxStream(RowSource& source, FaxOutput output, int without_memory) {
  return WriteFaxStream(
      source, FaxParamsOf(source), output, [](const uint8_t*) {}, without_memory);
}

}  // namespace truv

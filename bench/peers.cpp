/*
 * Does each job with a peer library as one self-contained round: a codec opens its file, handles
 * the whole picture and releases everything before it returns. The processing functions read one
 * shared Pix, made in advance, and destroy each result at once, so its allocation and release
 * count in the round. A failed check ends the process, since a partial round would give a
 * meaningless time.
 */
#include "bench/peers.h"

#include <cstdio>
#include <cstdlib>

#include <gif_lib.h>
#include <jpeglib.h>
#include <leptonica/allheaders.h>
#include <png.h>
#include <tiffio.h>

namespace truv::bench::peer {
namespace {

void Require(bool success) {
  if (success) return;
  std::fprintf(stderr, "A peer library failed\n");
  std::exit(1);
}

// Callers declare the file first, so it closes after their codec's state is gone; closing also
// flushes what an encoder wrote.
auto OpenFile(const char* path, const char* mode) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, mode), std::fclose);
  Require(file != nullptr);
  return file;
}

// Leaves the bytes uninitialized, so that no time goes into clearing a buffer that the decoder
// overwrites.
auto NewPixels(size_t size) { return std::make_unique_for_overwrite<uint8_t[]>(size); }

void Discard(Pix* result) {
  Require(result != nullptr);
  pixDestroy(&result);
}

}  // namespace

void DecodeJpeg(const char* path) {
  const auto file = OpenFile(path, "rb");
  jpeg_decompress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&jpeg);
  jpeg_stdio_src(&jpeg, file.get());
  jpeg_read_header(&jpeg, TRUE);
  // Must stand between reading the header, which sets the defaults, and starting, which acts on
  // them.
  jpeg.do_fancy_upsampling = FALSE;  // its quicker way, and the one that we use
  jpeg_start_decompress(&jpeg);

  const size_t stride = size_t{3} * jpeg.output_width;
  // The spare row gives the second pointer below a valid target at the end: with 5 rows, the read
  // at row 4 also passes the address of row 5.
  const auto pixels = NewPixels(stride * (jpeg.output_height + 1));
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW rows[] = {&pixels[jpeg.output_scanline * stride], &pixels[(jpeg.output_scanline + 1) * stride]};
    // May deliver fewer rows than asked; the loop follows output_scanline, which the library
    // advances.
    jpeg_read_scanlines(&jpeg, rows, 2);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
}

void EncodeJpeg(Image& image, const char* path) {
  const auto file = OpenFile(path, "wb");
  jpeg_compress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file.get());
  jpeg.image_width = image.width;
  jpeg.image_height = image.height;
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // Chooses its defaults by the input colour space, so that must be set first.
  jpeg_set_defaults(&jpeg);
  jpeg_start_compress(&jpeg, TRUE);

  std::vector<JSAMPROW> rows;
  for (int y = 0; y < image.height; ++y) rows.push_back(image.row(y));
  jpeg_write_scanlines(&jpeg, rows.data(), image.height);
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
}

void DecodeTiff(const char* path) {
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(path, "r");
  Require(tiff != nullptr);
  // This is the size of a full strip. The last may be shorter: 2000 rows in strips of 64 make 32
  // strips, the last with 16 rows. Hence the check below asks for a positive count, not a full
  // one.
  const size_t size = TIFFStripSize(tiff), strips = TIFFNumberOfStrips(tiff);
  const auto pixels = NewPixels(size * strips);
  for (size_t i = 0; i < strips; ++i) Require(TIFFReadEncodedStrip(tiff, i, &pixels[i * size], size) > 0);
  TIFFClose(tiff);
}

void EncodeTiff(Image& image, const char* path) {
  TIFF* tiff = TIFFOpen(path, "w");
  Require(tiff != nullptr);
  const bool bilevel = image.bpp == 1;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
  // Makes the picture a single strip, so that the one write to strip 0 below can take all its
  // bytes.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, image.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Zero bits are white in an Image, so the page needs no inversion.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
  Require(TIFFWriteEncodedStrip(tiff, 0, image.bytes.data(), image.bytes.size()) > 0);
  // Closing also writes the directory, without which the file could not be read back.
  TIFFClose(tiff);
}

void DecodeGif(const char* path) {
  GifFileType* gif = DGifOpenFileName(path, nullptr);
  // Decodes all frames into memory that belongs to `gif`, so closing it frees the pixels too.
  Require(gif && DGifSlurp(gif) == GIF_OK);
  DGifCloseFile(gif, nullptr);
}

void DecodePng(const char* path) {
  const auto file = OpenFile(path, "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file.get());
  png_read_info(png, info);
  const size_t stride = png_get_rowbytes(png, info), height = png_get_image_height(png, info);
  const auto pixels = NewPixels(stride * height);
  for (size_t y = 0; y < height; ++y) png_read_row(png, &pixels[y * stride], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

std::shared_ptr<Pix> ToPix(Image& image) {
  Pix* pix = pixCreate(image.width, image.height, 32);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* rgb = image.row(y);
    for (int x = 0; x < image.width; ++x, rgb += 3) pixSetRGBPixel(pix, x, y, rgb[0], rgb[1], rgb[2]);
  }
  // Storing Discard as the deleter lets other files hold the picture with only a forward
  // declaration of Pix.
  return {pix, Discard};
}

void Median3(Pix* pix) { Discard(pixMedianFilter(pix, 3, 3)); }
// Takes half widths: 4 on either side of the centre makes 2 * 4 + 1 = 9.
void Mean9(Pix* pix) { Discard(pixBlockconv(pix, 4, 4)); }
void Quantize(Pix* pix) { Discard(pixMedianCutQuant(pix, 1)); }
void QuarterTurn(Pix* pix) { Discard(pixRotate90(pix, 1)); }
void ResampleTo30Percent(Pix* pix) { Discard(pixScaleAreaMap(pix, 0.3f, 0.3f)); }

}  // namespace truv::bench::peer

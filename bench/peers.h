// The same jobs done by the libraries that one would otherwise pick. Each decoder fills a new whole image.

#pragma once

#include <memory>

#include "bench/inputs.h"

struct Pix;

namespace truv::bench::peer {

void DecodeJpeg(const char* path);
void EncodeJpeg(Image& image, const char* path);  // quality 75, 2x2 sampling
void DecodeTiff(const char* path);
void EncodeTiff(Image& image, const char* path);  // in one strip: Group 4 at 1 bit, else LZW
void DecodeGif(const char* path);
void DecodePng(const char* path);

std::shared_ptr<Pix> ToPix(Image& image);
void Median3(Pix* pix);
void Mean9(Pix* pix);
void Quantize(Pix* pix);
void QuarterTurn(Pix* pix);
void ResampleTo30Percent(Pix* pix);

}  // namespace truv::bench::peer

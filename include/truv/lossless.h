// The library's own lossless stream and 1-bit file. Include <truv.h>, not this file.

#ifndef TRUV_LOSSLESS_H
#define TRUV_LOSSLESS_H

// ---- The lossless stream ----
//
// Compresses the rows of an 8-bit grey or a 24-bit image without loss, together with a block of your own
// data. The library opens no file: the stream passes through a buffer and a callback of yours. Call a start
// function, then its row function until all rows are done, then its end function.
//
// The bitmap only describes the image, and needs no storage. You hand over and receive the rows yourself,
// one after another at Width x BitsPerPixel / 8 bytes, without padding. The stream records their colour
// order, but no palette and no row order. Starting a stream abandons an unfinished one of the same direction.

// Takes the next `count` bytes of the stream: the whole buffer, or what is left at the end. The result is
// ignored, so keep a failure in `user`. Neither callback may call the functions below.
typedef int(WINAPI* LosslessWriteCallback)(void* buffer, UINT count, void* user);

// Fills the buffer with the next `count` bytes of the stream, or with as many as there are. It may be asked
// for more after the last. The result is ignored.
typedef int(WINAPI* LosslessReadCallback)(void* buffer, UINT count, void* user);

// Starts a stream with its header and `user_data_size` bytes of `user_data`. `bytes_per_call` is what each
// TR_CompressData takes, and must be one or more whole rows. `buffer`, of one byte or more, stays yours and
// must last as long as the stream. ERR_BAD_BPP unless the bitmap has 24 bits, or 8 with BMF_GRAY_PALETTE.
TR_API int WINAPI TR_StartCompressData(BitmapHandle* bitmap, LosslessWriteCallback callback,
                                       UINT bytes_per_call, UINT buffer_size, void* buffer,
                                       UINT user_data_size, const void* user_data, void* user);

// Compresses `bytes_per_call` bytes of rows, or the rows that are left. The stream is complete, and the
// callback has had all of it, when this returns from the last row. ERR_CODEC_NOT_STARTED without a stream.
TR_API int WINAPI TR_CompressData(const void* rows);

// Frees what the stream holds, if there is one, and returns SUCCESS. Before the last row this leaves the
// stream incomplete.
TR_API int WINAPI TR_EndCompressData(void);

// Reads a stream's header and user data, and sets the bitmap's Order. ERR_READ unless it is a lossless
// stream of the bitmap's Width, Height and BitsPerPixel. `buffer` and `bytes_per_call` are as above.
//
// `user_data` must have room for all of the stream's user data, or be NULL to skip it; *user_data_size, if
// not NULL, receives its length. To learn the length beforehand, start once with NULL, or take 28 from the
// HeaderSize that TR_FileInfo reports for the stream along with its size and depth.
TR_API int WINAPI TR_StartDecompressData(BitmapHandle* bitmap, LosslessReadCallback callback,
                                         UINT buffer_size, void* buffer, UINT bytes_per_call,
                                         UINT* user_data_size, void* user_data, void* user);

// Restores `bytes_per_call` bytes of rows, or the rows that are left. ERR_CODEC_NOT_STARTED without a stream.
// ERR_READ once the stream is seen to be damaged; it has no checksum, so wrong rows may come before that.
TR_API int WINAPI TR_DecompressData(void* rows);

// Frees what the stream holds, if there is one, and returns SUCCESS.
TR_API int WINAPI TR_EndDecompressData(void);

// ---- The 1-bit file ----
//
// TR_SaveFile writes it as FMT_CMP_1BIT, in black and white and up to 65,535 pixels each way. An image wider
// than 32,767 is ERR_BAD_SIZE if it has a longer run of one colour that the row before does not explain.
// `quality` is the coding mode, and any but these is ERR_BAD_QUALITY:
//
//   0     exact
//   1     drops single pixels and evens out edges, which suits scans but harms halftones and fine print
//   2, 3  also leave out every other row wherever the reader can make it up; both give the same picture
//
// TR_FileInfo reports it as FMT_CMP with 1 bit per pixel, and TR_LoadFile reads it.

// Loads a 1-bit file into a record without storage, which you then free with TR_FreeBitmap, or into an
// allocated bitmap of the file's size (else ERR_BAD_SIZE) and depth. It also loads a 1-bit TIFF, for which
// the record must hold no storage. ERR_UNKNOWN_FORMAT if the file cannot be opened or identified; ERR_BAD_BPP
// for another depth; ERR_READ if the data ends early; 0 for data that cannot be decoded (also from
// TR_LoadFile) and for a 1-bit file of any other format.
TR_API int WINAPI TR_DecompressBitmap1Bit(const char* name, BitmapHandle* bitmap);

#endif

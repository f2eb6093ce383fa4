// Result codes. Include <truv.h>, not this file.
//
// 0 is never an error code. A callback that wants a stop value of its own can use 0, or anything
// below -100.

#ifndef TRUV_RESULTS_H
#define TRUV_RESULTS_H

#define SUCCESS 1

// General
#define ERR_NO_MEMORY (-1)           // memory, a palette handle or bitmap storage could not be had
#define ERR_NOT_ALLOCATED (-2)       // a bitmap is NULL or has no storage
#define ERR_BAD_SIZE (-11)           // an image size is unusable, or too large for the format
#define ERR_INVALID_PARAMETER (-13)  // an argument is out of range, or NULL where it must not be
#define ERR_NOT_SUPPORTED (-16)      // no such reader or writer, or not possible on this input
#define ERR_BAD_BPP (-27)            // a number of bits per pixel that the operation does not take

// Files
#define ERR_PNG_MEMORY (-3)                // libpng could not create its structures
#define ERR_SEEK (-4)                      // a seek did not reach the wanted position
#define ERR_WRITE (-5)                     // a write failed or was short, or a multi-page file is full
#define ERR_READ (-7)                      // a read failed, or the data ends early
#define ERR_NO_FILE_NAME (-8)              // a reader was given a NULL file name
#define ERR_UNKNOWN_FORMAT (-9)            // not a known format, not the expected one, or invalid data
#define ERR_OPEN (-10)                     // the file could not be opened for reading
#define ERR_UNSUPPORTED_TYPE (-12)         // a Targa image type that is not read
#define ERR_CREATE (-14)                   // the output file could not be created
#define ERR_UNSUPPORTED_COMPRESSION (-15)  // a TIFF compression that is not read

// The codecs
#define ERR_BAD_QUALITY (-21)           // a quality factor or coding mode that cannot be used
#define ERR_CALLBACK_STOP (-29)         // internal; you get the stopping callback's own value
#define ERR_CODEC_NOT_STARTED (-30)     // rows were handed to an encoder that is not running
#define ERR_CODEC_BUSY (-31)            // the one JPEG engine is already running
#define ERR_CODEC_TABLE_CLASS (-32)     // a table class or kind outside 0..2
#define ERR_CODEC_NO_INPUT (-34)        // the input source has no data left
#define ERR_CODEC_QFACTOR (-36)         // a quantisation scale factor outside 1..255
#define ERR_CODEC_COMPONENT (-38)       // a component or table index that is not allowed
#define ERR_CODEC_COLORSPACE (-40)      // an unknown colour space or direction
#define ERR_CODEC_NO_BITS (-41)         // no component bits, or not one of the standard tables
#define ERR_CODEC_IMAGE (-42)           // an image the codec cannot take, or its input did not open
#define ERR_CODEC_OUTPUT (-43)          // the decoder's output file could not be created
#define ERR_CODEC_NO_SIZE (-44)         // a width or height of 0
#define ERR_CODEC_NO_TILE_HEIGHT (-45)  // a tile size of 0, or not a multiple of the MCU
#define ERR_CODEC_NO_TILE (-46)         // not even one MCU fits a band
#define ERR_CODEC_SAMPLING (-48)        // sampling factors that are not supported
#define ERR_CODEC_QUANT_TABLE (-49)     // a quantisation table is missing or holds a zero
#define ERR_CODEC_DC_TABLE (-50)        // a DC Huffman table is missing or unusable
#define ERR_CODEC_AC_TABLE (-51)        // an AC Huffman table is missing or unusable
#define ERR_CODEC_SEGMENT_LENGTH (-52)  // a JPEG segment ends before its declared length
#define ERR_CODEC_NO_IO (-53)           // no output sink or input source
#define ERR_CODEC_TOO_MANY_DC (-54)     // more than two distinct DC tables
#define ERR_CODEC_TOO_MANY_AC (-55)     // more than two distinct AC tables
#define ERR_CODEC_START_OUTSIDE (-56)   // the start position lies outside the image
#define ERR_CODEC_NOT_FINISHED (-57)    // compression was ended with rows owed, or was not running
#define ERR_CODEC_NO_MCU (-58)          // the geometry yields no MCU
#define ERR_CODEC_SOURCE_KIND (-59)     // an unknown kind of input source
#define ERR_CODEC_EOF (-62)             // the compressed data ends early
#define ERR_NO_STAMP (-65)              // the file holds no stamp (thumbnail)

// CCITT fax data
#define ERR_FAX_BAD_CODE (-70)      // no valid run code
#define ERR_FAX_RUN_NO_DATA (-71)   // internal; reported as ERR_FAX_NO_DATA
#define ERR_FAX_EOL (-72)           // an EOL where a run code was expected
#define ERR_FAX_NO_DATA (-73)       // the data ends inside a row
#define ERR_FAX_EOL_IN_ROW (-74)    // an EOL inside a two-dimensionally coded row
#define ERR_FAX_MODE_NO_DATA (-75)  // the data ends inside a two-dimensional mode code
#define ERR_FAX_BAD_MODE (-77)      // an invalid two-dimensional mode code

// Scanning
#define ERR_TWAIN_NOT_AVAILABLE (-79)   // the TWAIN source manager is not installed
#define ERR_TWAIN_FAILURE (-80)         // a failure with no more particular condition code
#define ERR_TWAIN_LOWMEMORY (-81)       // TWCC_LOWMEMORY
#define ERR_TWAIN_NODS (-82)            // TWCC_NODS, or no source of that name
#define ERR_TWAIN_MAXCONNECTIONS (-83)  // TWCC_MAXCONNECTIONS
#define ERR_TWAIN_OPERATIONERROR (-84)  // TWCC_OPERATIONERROR
#define ERR_TWAIN_BADCAP (-85)          // TWCC_BADCAP
#define ERR_TWAIN_BADPROTOCOL (-86)     // TWCC_BADPROTOCOL
#define ERR_TWAIN_BADVALUE (-87)        // TWCC_BADVALUE
#define ERR_TWAIN_SEQERROR (-88)        // TWCC_SEQERROR
#define ERR_TWAIN_BADDEST (-89)         // TWCC_BADDEST
#define ERR_TWAIN_CANCELLED (-90)       // the user or the source cancelled

// Imported pixels
#define ERR_DIB_PLANES (-91)       // a DIB with a plane count other than 1
#define ERR_COMPRESSED_BITS (-92)  // a DIB or scanner strip that is not plain pixels
#define ERR_DIB_BITCOUNT (-93)     // a DIB with a bit count other than 1, 4, 8 or 24

#endif

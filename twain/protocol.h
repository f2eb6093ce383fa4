// The records and codes of the TWAIN standard that an application with memory transfers needs, under the
// standard's names.

#pragma once

#include <windows.h>

#include <cstdint>

namespace truv {

// An operation is a data group, a kind of data and a message.
enum TwainGroup : uint32_t { DG_CONTROL = 1, DG_IMAGE = 2 };

// Values from 0x100 up belong to DG_IMAGE, those below to DG_CONTROL. GroupOf derives the group
// from this number alone, so 0x102 goes out as image data and 0x002 as control data.
enum TwainData : uint16_t {
  DAT_CAPABILITY = 0x001,
  DAT_EVENT = 0x002,
  DAT_IDENTITY = 0x003,
  DAT_PARENT = 0x004,
  DAT_PENDINGXFERS = 0x005,
  DAT_SETUPMEMXFER = 0x006,
  DAT_STATUS = 0x008,
  DAT_USERINTERFACE = 0x009,
  DAT_IMAGEINFO = 0x101,
  DAT_IMAGELAYOUT = 0x102,
  DAT_IMAGEMEMXFER = 0x103,
  DAT_PALETTE8 = 0x10A,
};

// What a message does depends on the kind of data it goes with: MSG_RESET with DAT_PENDINGXFERS
// discards the waiting images. MSG_XFERREADY and MSG_CLOSEDSREQ travel the other way, as a
// source's answer in TW_EVENT::TWMessage.
enum TwainMessage : uint16_t {
  MSG_GET = 0x001,
  MSG_GETCURRENT = 0x002,
  MSG_GETDEFAULT = 0x003,
  MSG_GETFIRST = 0x004,
  MSG_GETNEXT = 0x005,
  MSG_SET = 0x006,
  MSG_RESET = 0x007,
  MSG_XFERREADY = 0x101,
  MSG_CLOSEDSREQ = 0x102,
  MSG_OPENDSM = 0x301,
  MSG_CLOSEDSM = 0x302,
  MSG_OPENDS = 0x401,
  MSG_CLOSEDS = 0x402,
  MSG_USERSELECT = 0x403,
  MSG_DISABLEDS = 0x501,
  MSG_ENABLEDS = 0x502,
  MSG_PROCESSEVENT = 0x601,
  MSG_ENDXFER = 0x701,
};

// A code other than TWRC_SUCCESS need not be a failure. TwainResult looks up an error for whatever
// is neither success nor cancel, so TWRC_DSEVENT, TWRC_XFERDONE and TWRC_ENDOFLIST have to be
// dealt with before a code gets there.
enum TwainReturnCode : uint16_t {
  TWRC_SUCCESS = 0,
  TWRC_CANCEL = 3,
  TWRC_DSEVENT = 4,
  TWRC_XFERDONE = 6,
  TWRC_ENDOFLIST = 7,
};

enum TwainCondition : uint16_t {
  TWCC_LOWMEMORY = 2,
  TWCC_NODS = 3,
  TWCC_MAXCONNECTIONS = 4,
  TWCC_OPERATIONERROR = 5,
  TWCC_BADCAP = 6,
  TWCC_BADPROTOCOL = 9,
  TWCC_BADVALUE = 10,
  TWCC_SEQERROR = 11,
  TWCC_BADDEST = 12,
};

enum TwainCapability : uint16_t {
  CAP_XFERCOUNT = 0x0001,
  ICAP_PIXELTYPE = 0x0101,
  ICAP_XFERMECH = 0x0103,
  CAP_INDICATORS = 0x100B,
  ICAP_XRESOLUTION = 0x1118,
  ICAP_YRESOLUTION = 0x1119,
  ICAP_PIXELFLAVOR = 0x111F,
  ICAP_PLANARCHUNKY = 0x1120,
  ICAP_BITDEPTH = 0x112B,
};

// The type tells how much of TW_ONEVALUE::Item counts and whether it is signed. ValueOf has a case
// for each of these.
enum TwainItemType : uint16_t {
  TWTY_INT8 = 0,
  TWTY_INT16 = 1,
  TWTY_UINT8 = 3,
  TWTY_UINT16 = 4,
  TWTY_BOOL = 6,
  TWTY_FIX32 = 7,
};

inline constexpr uint16_t TWON_ONEVALUE = 5;
inline constexpr uint16_t TWON_DONTCARE16 = 0xFFFF;
inline constexpr uint32_t TWON_DONTCARE32 = 0xFFFFFFFF;

inline constexpr int TWCP_NONE = 0;     // compression
inline constexpr int TWPA_CMY = 2;      // palette type
inline constexpr int TWPC_CHUNKY = 0;   // the channels of a pixel lie together
inline constexpr int TWPF_VANILLA = 1;  // pixel flavour: 0 is white
inline constexpr int TWPT_GRAY = 1;     // pixel type
inline constexpr int TWSX_MEMORY = 2;   // transfer mechanism

inline constexpr uint32_t TWMF_APPOWNS = 1;
inline constexpr uint32_t TWMF_POINTER = 8;

#pragma pack(push, 2)

using TW_STR32 = char[34];

struct TW_FIX32 {
  int16_t Whole;
  uint16_t Frac;  // in 65536ths
};

struct TW_VERSION {
  uint16_t MajorNum, MinorNum, Language, Country;
  TW_STR32 Info;
};

struct TW_IDENTITY {
  uint32_t Id;
  TW_VERSION Version;
  uint16_t ProtocolMajor, ProtocolMinor;
  uint32_t SupportedGroups;
  TW_STR32 Manufacturer, ProductFamily, ProductName;
};

struct TW_STATUS {
  uint16_t ConditionCode, Reserved;
};

// The application frees hContainer in both directions: after MSG_SET it is the application's own
// block, after a get it is one that the source allocated.
struct TW_CAPABILITY {
  uint16_t Cap, ConType;
  HGLOBAL hContainer;
};

struct TW_ONEVALUE {
  uint16_t ItemType;
  uint32_t Item;  // a narrower type uses the first bytes
};

struct TW_USERINTERFACE {
  uint16_t ShowUI, ModalUI;
  HWND hParent;
};

struct TW_EVENT {
  MSG* pEvent;
  uint16_t TWMessage;
};

// Count is unsigned, so a source that answers -1, for more images of unknown number, shows up as
// 65535 and still counts as having some.
struct TW_PENDINGXFERS {
  uint16_t Count;
  uint32_t Reserved;
};

struct TW_IMAGEINFO {
  TW_FIX32 XResolution, YResolution;
  int32_t ImageWidth, ImageLength;  // -1 when not known yet
  int16_t SamplesPerPixel, BitsPerSample[8], BitsPerPixel;
  uint16_t Planar;
  int16_t PixelType;
  uint16_t Compression;
};

// Right and Bottom are positions, not sizes: Left 0.5 and Right 8.5 make a width of 8 inches.
struct TW_FRAME {
  TW_FIX32 Left, Top, Right, Bottom;  // inches
};

struct TW_IMAGELAYOUT {
  TW_FRAME Frame;
  uint32_t DocumentNumber, PageNumber, FrameNumber;
};

struct TW_SETUPMEMXFER {
  uint32_t MinBufSize, MaxBufSize, Preferred;
};

struct TW_MEMORY {
  uint32_t Flags, Length;
  void* TheMem;
};

struct TW_IMAGEMEMXFER {
  uint16_t Compression;
  uint32_t BytesPerRow, Columns, Rows, XOffset, YOffset, BytesWritten;
  TW_MEMORY Memory;
};

struct TW_ELEMENT8 {
  uint8_t Index, Channel1, Channel2, Channel3;
};

struct TW_PALETTE8 {
  uint16_t NumColors, PaletteType;
  TW_ELEMENT8 Colors[256];
};

#pragma pack(pop)

// A NULL destination is the manager itself.
using DsmEntry = uint16_t(WINAPI*)(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group,
                                   uint16_t kind, uint16_t message, void* data);

// The manager and the sources find fields by offset, so the 2-byte packing is part of the
// interface. TW_IDENTITY is 4 + 42 + 4 + 4 + 102 = 156 bytes; natural alignment would add padding
// before SupportedGroups.
static_assert(sizeof(TW_IDENTITY) == 156 && sizeof(TW_STATUS) == 4 && sizeof(TW_ONEVALUE) == 6);
static_assert(sizeof(TW_IMAGEINFO) == 42 && sizeof(TW_IMAGELAYOUT) == 28 && sizeof(TW_PALETTE8) == 1028);
static_assert(sizeof(TW_SETUPMEMXFER) == 12 && sizeof(TW_PENDINGXFERS) == 6);
// These records hold a handle or a pointer, so their sizes are checked for 4-byte pointers:
// TW_EVENT is then 4 + 2.
static_assert(sizeof(void*) != 4 || (sizeof(TW_CAPABILITY) == 8 && sizeof(TW_USERINTERFACE) == 8 &&
                                     sizeof(TW_EVENT) == 6 && sizeof(TW_IMAGEMEMXFER) == 38));

}  // namespace truv

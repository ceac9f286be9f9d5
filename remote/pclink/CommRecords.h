#pragma once
// Wire records of the PC link: little-endian, packed, padded with zeros to
// the transport's frame size. Qt-free, so the 32-bit ARM layout check
// compiles them too.
#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the PC link is little-endian");

// Transport of an engine; also the panel-lock type of its link.
enum CommType : int {
    COMM_USB = 1,
    COMM_LAN = 2,
};

// Answer states.
enum COMM_State : int {
    COMM_OK = 0,
    COMM_MOD_TYPE = -88,      // the modulation type takes no arbitrary wave
    COMM_FRAME_ORDER = -89,   // frame out of order
    COMM_LOAD_TYPE = -90,     // load type not supported, or no USB disk
    COMM_FILE_CH = -91,       // channel refused by the wave loader
    COMM_OVERRUN = -92,       // block overrun or wave data rejected
    COMM_FILE_KIND = -93,     // file kind or name refused
    COMM_TOO_LARGE = -94,     // block or file too large
    COMM_BUSY = -95,          // front panel busy or held by the other link
    COMM_CH_REFUSED = -97,
    COMM_PARAM_REFUSED = -98,
    COMM_ECC = -99,           // check-word error
    COMM_FAIL = -100,
};

constexpr uint16_t kCommMagic = 0x55AA;
constexpr uint16_t kUdpAnswerMagic = 0x55BB;
constexpr int kLanFrame = 64;
constexpr int kUsbFrame = 512;
constexpr int kCmdHeadBytes = 64;     // the part of a command frame that carries meaning
constexpr int kCmdDataBytes = 54;     // data of a command frame or answer
constexpr int kFileFrameLan = 128;    // command 13 on the LAN: head and record
// A command-6 file holds at most this much (the same limit as a SCPI message).
constexpr uint32_t kMaxWholeFile = 4097024;
constexpr uint32_t kMaxBlock = 0x100000;
constexpr int kSendBuffBytes = 1536216;

enum CommCommand : int {
    CMD_KEY = 1,
    CMD_FPGA_WRITE = 2,
    CMD_WRITE = 4,
    CMD_READ = 5,
    CMD_FILE_TO_INSTRUMENT = 6,
    CMD_FILE_HEAD = 7,
    CMD_CALIBRATION = 9,
    CMD_SCREENSHOT = 10,
    CMD_POINTER = 12,
    CMD_FILE_TRANSFER = 13,
};

#pragma pack(push, 1)

// Command frame, and (with the state at byte 8) its answer.
struct COMM_ReadWriteReg {
    uint16_t magic;
    uint16_t cmd;
    uint16_t ch;
    uint16_t addr;
    uint16_t len;  // command: data length (command 2); answer: the state (int16)
    uint8_t data[kCmdDataBytes];
};

// File head of commands 6, 7 and 10.
struct COMM_WriteReadFile {
    uint16_t magic;
    uint16_t cmd;
    uint32_t size;
    uint32_t ecc;  // CRC::CRC32 over (size + 1) / 2 words
    uint8_t ch;
    uint8_t kind;  // command 6: 0 carrier wave, 1 modulating wave, 2 not loaded
    char name[50];
};

struct COMM_Mouse_Pos {
    uint16_t width;
    uint16_t height;
    uint16_t x;
    uint16_t y;
};

// Command 13: head, then record.
struct COMM_FileHead {
    uint16_t magic;
    uint16_t cmd;
    uint32_t unused;
    uint32_t ecc;
};

struct COMM_FileRecord {
    uint32_t CMDFlags;
    uint32_t frame;
    int32_t state;
    uint32_t size;
    uint8_t ch;
    uint8_t mod;
    uint8_t reserved18[2];
    char name[50];
    uint8_t dest;  // 0 load, 1 firmware package, 2 internal store, 3 USB disk
    uint8_t reserved71[45];
};

// Discovery request and answer.
struct COMM_UDP {
    uint16_t magic;
    uint16_t ecc;  // CRC::CRC16 over bytes 4-63
    uint8_t cmd;
    uint8_t status;
    uint8_t ip[4];
    char name[54];
};

struct COMM_UDP_ANS {
    uint16_t magic;
    uint8_t fa;
    uint8_t one;
    uint16_t ecc;  // CRC::CRC16 over bytes 6-511
    uint8_t cmd;
    uint8_t zero;
    char text[504];
};

#pragma pack(pop)

// CMDFlags of command 13.
constexpr uint32_t kFlagStartSilent = 0;
constexpr uint32_t kFlagStart = 1;
constexpr uint32_t kFlagData = 0x11;
constexpr uint32_t kFlagEnd = 0x21;
constexpr uint32_t kFlagRead = 0x100;
constexpr uint32_t AnswerFlags(uint32_t request) { return (request & ~3u) | 2u; }

#define COMM_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

static_assert(sizeof(COMM_ReadWriteReg) == kCmdHeadBytes, "command frame");
COMM_AT(COMM_ReadWriteReg, cmd, 2);
COMM_AT(COMM_ReadWriteReg, ch, 4);
COMM_AT(COMM_ReadWriteReg, addr, 6);
COMM_AT(COMM_ReadWriteReg, len, 8);
COMM_AT(COMM_ReadWriteReg, data, 10);

static_assert(sizeof(COMM_WriteReadFile) == kCmdHeadBytes, "file head");
COMM_AT(COMM_WriteReadFile, size, 4);
COMM_AT(COMM_WriteReadFile, ecc, 8);
COMM_AT(COMM_WriteReadFile, ch, 12);
COMM_AT(COMM_WriteReadFile, kind, 13);
COMM_AT(COMM_WriteReadFile, name, 14);

static_assert(sizeof(COMM_Mouse_Pos) == 8, "pointer position");
COMM_AT(COMM_Mouse_Pos, y, 6);

static_assert(sizeof(COMM_FileHead) == 12, "file-transfer head");
COMM_AT(COMM_FileHead, unused, 4);
COMM_AT(COMM_FileHead, ecc, 8);

static_assert(sizeof(COMM_FileRecord) == 116, "file-transfer record");
COMM_AT(COMM_FileRecord, frame, 4);
COMM_AT(COMM_FileRecord, state, 8);
COMM_AT(COMM_FileRecord, size, 12);
COMM_AT(COMM_FileRecord, ch, 16);
COMM_AT(COMM_FileRecord, mod, 17);
COMM_AT(COMM_FileRecord, name, 20);
COMM_AT(COMM_FileRecord, dest, 70);
COMM_AT(COMM_FileRecord, reserved71, 71);
static_assert(sizeof(COMM_FileHead) + sizeof(COMM_FileRecord) == kFileFrameLan, "command-13 frame on the LAN");

static_assert(sizeof(COMM_UDP) == 64, "discovery request");
COMM_AT(COMM_UDP, ecc, 2);
COMM_AT(COMM_UDP, cmd, 4);
COMM_AT(COMM_UDP, ip, 6);
COMM_AT(COMM_UDP, name, 10);

static_assert(sizeof(COMM_UDP_ANS) == 512, "discovery answer");
COMM_AT(COMM_UDP_ANS, fa, 2);
COMM_AT(COMM_UDP_ANS, ecc, 4);
COMM_AT(COMM_UDP_ANS, cmd, 6);
COMM_AT(COMM_UDP_ANS, text, 8);

#undef COMM_AT

#pragma once
#include <cstddef>
#include <cstdint>

// The persistent settings record: the exact byte image of "/home/root/Parm.dat",
// of ".set" files and of the settings transfers. Little-endian, no padding.
//
// Packing is 4, not 1: every field already sits on its natural or a 4-byte
// boundary, so the layout is the packed one on x86_64 and on 32-bit ARM alike,
// while the record stays 4-aligned and the double* / int* that the menu items
// hold into it are safe to dereference on ARMv7. The asserts below pin it.

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the settings image is little-endian");

constexpr int kHWinfoSize = 2140;
constexpr int kHWinfoParamSize = 908;
constexpr int kHWinfoHarmonics = 15;      // orders 2-16
constexpr int kHWinfoCheckStart = 4;      // the check word covers bytes 4-2139
constexpr uint32_t kCounterOffsetMarker = 0xA5A5A5A5u;
constexpr char kHWinfoMagic[] = "DDS7300B";

#pragma pack(push, 4)

// One analog channel's settings.
struct HWinfoParam {
    int32_t WorkMode;          // WORK_MODE
    int32_t ModType;           // MOD_Type, 0 AM ... 11 SUM
    int32_t BaseWave;          // BASE_WAVE_TYPE
    int32_t ModWave;           // MOD_WAVE_TYPE
    int32_t Invert;            // 0 off, 1 on
    int32_t SyncOut;           // 0 off, 1 on, 2 inverted
    int32_t Load;              // ohms, 1000 = high impedance
    int32_t AmpLimitOn;
    double AmpLimitHigh;       // V
    double AmpLimitLow;        // V
    int32_t TimeSel;           // 0 frequency, 1 period shown
    double Frequency;          // Hz, also the sweep start
    double Period;             // s
    int32_t LevelSel;          // 0 amplitude/offset, 1 high/low level shown
    int32_t AmpUnit;           // 0 Vpp, 1 dBm, 2 Vrms
    double AmpVpp;
    double AmpDbm;
    double AmpVrms;
    double Offset;             // V
    double HighLevel;          // V
    double LowLevel;           // V
    int32_t PulseKeep;         // 0 duty kept, 1 width kept
    double Duty;               // %
    double PulseWidth;         // s
    double Phase;              // degrees, also PSK phase and burst start phase
    double Symmetry;           // ramp symmetry, %
    double Reserved160;
    double RiseTime;           // s
    double FallTime;           // s
    double Reserved184;
    int32_t Reserved192;
    int32_t ArbFolder;         // selected folder of the arbitrary-wave source directory
    char ModArbFile[128];      // arbitrary wave used as modulating wave
    char ArbFile[128];         // arbitrary wave used as carrier
    int32_t ArbPlayMode;
    int32_t Reserved460;
    int32_t HarmType;          // 0 odd, 1 even, 2 all, 3 user
    int32_t HarmUserMask;      // bit 0x4000 >> i selects order i + 2
    int32_t HarmOrder;         // highest order, 1-16
    int32_t HarmEditOrder;
    double HarmAmp[kHWinfoHarmonics];    // V
    double HarmPhase[kHWinfoHarmonics];  // degrees
    int32_t TrigEdge;          // 0 rise, 1 fall
    int32_t SweepType;         // 0 linear, 1 logarithmic
    double StepReturnTime;     // s
    double SweepStopFre;       // Hz
    double SweepMarkerFre;     // Hz
    double StepStartHold;      // s
    double StepStopHold;       // s
    int32_t StepCount;
    uint8_t Reserved772[12];
    int32_t BurstType;         // BURST_TYPE
    int32_t BurstCycles;
    int32_t Source;            // MODE_SOURCE
    int32_t TrigOut;           // 0 off, 2 rising, 3 falling
    double ModFre;             // modulating frequency or keying rate, Hz
    double SweepTime;          // sweep time or burst period, s
    double AmDepth;            // AM depth, SUM amplitude, %
    double FmDev;              // Hz
    double PmDev;              // degrees
    double AskDev;
    int32_t AskPolarity;       // 0 positive, 1 negative
    double FskHopFre;          // Hz
    double BpskPhase;          // BPSK phase, QPSK phase 1, degrees
    double QpskPhase2;
    double QpskPhase3;
    int32_t PnCode;            // PN length of BPSK, QPSK and QAM
    double OskTime;            // s
    double PwmDutyDev;         // %
    int32_t QamMap;
};

// The whole record: head, two channel records, system section.
struct HWinfoRecord {
    uint32_t CheckWord;        // CRC::CRC32 over the words from byte 4
    char Magic[16];            // "DDS7300B"
    char BuildStamp[32];       // CSetParam::ReadSoftDate() of the saving build
    int32_t TopCh;             // CH_Num
    int32_t TopAnalogCh;       // 0 or 1
    int32_t ChOnBits;          // bit 0 CH1, 1 CH2, 2 counter panel, 3 digital panel
    HWinfoParam Ch[2];

    int32_t TrigConnector;     // 0 unused, 1 input, 2 output of CH1, 3 output of CH2
    int32_t Reserved1884;
    int32_t CounterCoupling;   // 0 AC, 1 DC
    int32_t CounterHfLimit;
    double CounterLevel;       // V
    double CounterSensitivity; // %
    int32_t DigitalType;       // 0 UART, 1 I2C, 2 SPI, 3 digital arbitrary
    int32_t UartClock;         // Hz
    int32_t UartBaud;          // index into the baud-rate list
    int32_t UartDataBits;      // data bits minus 4
    int32_t UartParity;        // 0 none, 1 odd, 2 even
    int32_t UartSendMode;      // 0 automatic, 1 manual
    double UartInterval;       // s
    int32_t UartStopBits;      // stop bits minus 1
    int32_t I2cClock;          // Hz
    int32_t I2cAddrFormat;     // 0 7-bit, 1 10-bit
    int32_t I2cAddress;
    int32_t I2cSendMode;
    double I2cInterval;        // s
    int32_t SpiClock;          // Hz
    int32_t SpiSendMode;
    double SpiInterval;        // s
    int32_t DArbClock;         // Hz
    int32_t DArbSendMode;      // 0 continuous, 1 manual
    double DArbInterval;       // s
    int32_t CopyMode;          // 0 CH1 to CH2, 1 CH2 to CH1, 2 swap
    int32_t Reserved2008;
    int32_t LanMode;           // 0 DHCP, 1 manual
    char LanIp[16];
    char LanMask[16];
    char LanGateway[16];
    char LanMac[24];
    int32_t Language;          // index into the name-sorted language packs
    int32_t Separator;         // digit groups: 0 comma, 1 space
    int32_t Beep;
    int32_t RefClockSource;    // 0 internal, 1 external 10 MHz
    int32_t RefClockOut;
    int32_t Brightness;        // 1-100
    int32_t ScreenSaver;       // 0 off, 1 5 min, 2 15 min, 3 30 min, 4 one hour
    int32_t UsbMode;           // 0 PC link, 1 USBTMC
    // Kept by the factory defaults.
    uint32_t CounterOffsetMarker;     // kCounterOffsetMarker when the offsets are valid
    int32_t CounterLevelOffset[4];    // by coupling * 2 + high-frequency limit
};

#pragma pack(pop)

// The live record.
extern HWinfoRecord HWinfo;

// Byte offset of the channel record ch (0 or 1) in the image.
constexpr int HWinfoChannelOffset(int ch) { return 64 + kHWinfoParamSize * ch; }
constexpr int kHWinfoSystemOffset = 1880;
constexpr int kHWinfoKeptOffset = 2120;  // bytes 2120-2139 survive the defaults

static_assert(sizeof(HWinfoRecord) == kHWinfoSize, "settings image size");
static_assert(sizeof(HWinfoParam) == kHWinfoParamSize, "channel record size");
static_assert(alignof(HWinfoRecord) == 4, "record alignment");

#define HWINFO_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

HWINFO_AT(HWinfoRecord, CheckWord, 0);
HWINFO_AT(HWinfoRecord, Magic, 4);
HWINFO_AT(HWinfoRecord, BuildStamp, 20);
HWINFO_AT(HWinfoRecord, TopCh, 52);
HWINFO_AT(HWinfoRecord, TopAnalogCh, 56);
HWINFO_AT(HWinfoRecord, ChOnBits, 60);
HWINFO_AT(HWinfoRecord, Ch, HWinfoChannelOffset(0));
static_assert(offsetof(HWinfoRecord, Ch) + sizeof(HWinfoParam) == HWinfoChannelOffset(1), "CH2 record");

HWINFO_AT(HWinfoParam, WorkMode, 0);
HWINFO_AT(HWinfoParam, ModType, 4);
HWINFO_AT(HWinfoParam, BaseWave, 8);
HWINFO_AT(HWinfoParam, ModWave, 12);
HWINFO_AT(HWinfoParam, Invert, 16);
HWINFO_AT(HWinfoParam, SyncOut, 20);
HWINFO_AT(HWinfoParam, Load, 24);
HWINFO_AT(HWinfoParam, AmpLimitOn, 28);
HWINFO_AT(HWinfoParam, AmpLimitHigh, 32);
HWINFO_AT(HWinfoParam, AmpLimitLow, 40);
HWINFO_AT(HWinfoParam, TimeSel, 48);
HWINFO_AT(HWinfoParam, Frequency, 52);
HWINFO_AT(HWinfoParam, Period, 60);
HWINFO_AT(HWinfoParam, LevelSel, 68);
HWINFO_AT(HWinfoParam, AmpUnit, 72);
HWINFO_AT(HWinfoParam, AmpVpp, 76);
HWINFO_AT(HWinfoParam, AmpDbm, 84);
HWINFO_AT(HWinfoParam, AmpVrms, 92);
HWINFO_AT(HWinfoParam, Offset, 100);
HWINFO_AT(HWinfoParam, HighLevel, 108);
HWINFO_AT(HWinfoParam, LowLevel, 116);
HWINFO_AT(HWinfoParam, PulseKeep, 124);
HWINFO_AT(HWinfoParam, Duty, 128);
HWINFO_AT(HWinfoParam, PulseWidth, 136);
HWINFO_AT(HWinfoParam, Phase, 144);
HWINFO_AT(HWinfoParam, Symmetry, 152);
HWINFO_AT(HWinfoParam, Reserved160, 160);
HWINFO_AT(HWinfoParam, RiseTime, 168);
HWINFO_AT(HWinfoParam, FallTime, 176);
HWINFO_AT(HWinfoParam, Reserved184, 184);
HWINFO_AT(HWinfoParam, Reserved192, 192);
HWINFO_AT(HWinfoParam, ArbFolder, 196);
HWINFO_AT(HWinfoParam, ModArbFile, 200);
HWINFO_AT(HWinfoParam, ArbFile, 328);
HWINFO_AT(HWinfoParam, ArbPlayMode, 456);
HWINFO_AT(HWinfoParam, Reserved460, 460);
HWINFO_AT(HWinfoParam, HarmType, 464);
HWINFO_AT(HWinfoParam, HarmUserMask, 468);
HWINFO_AT(HWinfoParam, HarmOrder, 472);
HWINFO_AT(HWinfoParam, HarmEditOrder, 476);
HWINFO_AT(HWinfoParam, HarmAmp, 480);
HWINFO_AT(HWinfoParam, HarmPhase, 600);
HWINFO_AT(HWinfoParam, TrigEdge, 720);
HWINFO_AT(HWinfoParam, SweepType, 724);
HWINFO_AT(HWinfoParam, StepReturnTime, 728);
HWINFO_AT(HWinfoParam, SweepStopFre, 736);
HWINFO_AT(HWinfoParam, SweepMarkerFre, 744);
HWINFO_AT(HWinfoParam, StepStartHold, 752);
HWINFO_AT(HWinfoParam, StepStopHold, 760);
HWINFO_AT(HWinfoParam, StepCount, 768);
HWINFO_AT(HWinfoParam, Reserved772, 772);
HWINFO_AT(HWinfoParam, BurstType, 784);
HWINFO_AT(HWinfoParam, BurstCycles, 788);
HWINFO_AT(HWinfoParam, Source, 792);
HWINFO_AT(HWinfoParam, TrigOut, 796);
HWINFO_AT(HWinfoParam, ModFre, 800);
HWINFO_AT(HWinfoParam, SweepTime, 808);
HWINFO_AT(HWinfoParam, AmDepth, 816);
HWINFO_AT(HWinfoParam, FmDev, 824);
HWINFO_AT(HWinfoParam, PmDev, 832);
HWINFO_AT(HWinfoParam, AskDev, 840);
HWINFO_AT(HWinfoParam, AskPolarity, 848);
HWINFO_AT(HWinfoParam, FskHopFre, 852);
HWINFO_AT(HWinfoParam, BpskPhase, 860);
HWINFO_AT(HWinfoParam, QpskPhase2, 868);
HWINFO_AT(HWinfoParam, QpskPhase3, 876);
HWINFO_AT(HWinfoParam, PnCode, 884);
HWINFO_AT(HWinfoParam, OskTime, 888);
HWINFO_AT(HWinfoParam, PwmDutyDev, 896);
HWINFO_AT(HWinfoParam, QamMap, 904);

HWINFO_AT(HWinfoRecord, TrigConnector, kHWinfoSystemOffset);
HWINFO_AT(HWinfoRecord, Reserved1884, 1884);
HWINFO_AT(HWinfoRecord, CounterCoupling, 1888);
HWINFO_AT(HWinfoRecord, CounterHfLimit, 1892);
HWINFO_AT(HWinfoRecord, CounterLevel, 1896);
HWINFO_AT(HWinfoRecord, CounterSensitivity, 1904);
HWINFO_AT(HWinfoRecord, DigitalType, 1912);
HWINFO_AT(HWinfoRecord, UartClock, 1916);
HWINFO_AT(HWinfoRecord, UartBaud, 1920);
HWINFO_AT(HWinfoRecord, UartDataBits, 1924);
HWINFO_AT(HWinfoRecord, UartParity, 1928);
HWINFO_AT(HWinfoRecord, UartSendMode, 1932);
HWINFO_AT(HWinfoRecord, UartInterval, 1936);
HWINFO_AT(HWinfoRecord, UartStopBits, 1944);
HWINFO_AT(HWinfoRecord, I2cClock, 1948);
HWINFO_AT(HWinfoRecord, I2cAddrFormat, 1952);
HWINFO_AT(HWinfoRecord, I2cAddress, 1956);
HWINFO_AT(HWinfoRecord, I2cSendMode, 1960);
HWINFO_AT(HWinfoRecord, I2cInterval, 1964);
HWINFO_AT(HWinfoRecord, SpiClock, 1972);
HWINFO_AT(HWinfoRecord, SpiSendMode, 1976);
HWINFO_AT(HWinfoRecord, SpiInterval, 1980);
HWINFO_AT(HWinfoRecord, DArbClock, 1988);
HWINFO_AT(HWinfoRecord, DArbSendMode, 1992);
HWINFO_AT(HWinfoRecord, DArbInterval, 1996);
HWINFO_AT(HWinfoRecord, CopyMode, 2004);
HWINFO_AT(HWinfoRecord, Reserved2008, 2008);
HWINFO_AT(HWinfoRecord, LanMode, 2012);
HWINFO_AT(HWinfoRecord, LanIp, 2016);
HWINFO_AT(HWinfoRecord, LanMask, 2032);
HWINFO_AT(HWinfoRecord, LanGateway, 2048);
HWINFO_AT(HWinfoRecord, LanMac, 2064);
HWINFO_AT(HWinfoRecord, Language, 2088);
HWINFO_AT(HWinfoRecord, Separator, 2092);
HWINFO_AT(HWinfoRecord, Beep, 2096);
HWINFO_AT(HWinfoRecord, RefClockSource, 2100);
HWINFO_AT(HWinfoRecord, RefClockOut, 2104);
HWINFO_AT(HWinfoRecord, Brightness, 2108);
HWINFO_AT(HWinfoRecord, ScreenSaver, 2112);
HWINFO_AT(HWinfoRecord, UsbMode, 2116);
HWINFO_AT(HWinfoRecord, CounterOffsetMarker, kHWinfoKeptOffset);
HWINFO_AT(HWinfoRecord, CounterLevelOffset, 2124);

#undef HWINFO_AT

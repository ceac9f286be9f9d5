// Digital-output, display and arbitrary-upload commands.
#include "remote/scpi/commands/ScpiContext.h"

#include "functions/RemoteFace.h"
#include "platform/seams/Clock.h"
#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/worker/ScpiUploads.h"
#include "remote/scpi/worker/scpi_comm.h"
#include "remote/scpi/worker/scpi_thread.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace {

// Key code used both to press the digital-output key and to read its LED, which stands for the
// output's on state.
constexpr int kDigitalKey = 66;

// The tags are the values kept in DigitalType and also the index into kSendFields, so both have to
// keep the same order.
const scpi_choice_def_t digital_type[] = {{"UART", 0}, {"IIC", 1}, {"SPI", 2}, {"DARB", 3}, {nullptr, 0}};
const scpi_choice_def_t digital_format[] = {{"DEC", 0}, {"HEX", 1}, {"CHAR", 2}, {nullptr, 0}};
// SCPI_GetDigitalParity indexes this table with the stored value, so a row's tag has to equal its
// position.
const scpi_choice_def_t uart_verify[] = {{"NONe", 0}, {"ODD", 1}, {"EVEN", 2}, {nullptr, 0}};
// Replies of "DIGital:UART:BAUDrate?" by the index in byte 1920.
const char* const baudrate_type[] = {"1200",  "2400",   "4800",   "9600",   "19200",  "38400",
                                     "56700", "115200", "230400", "460800", "921600", "10"};
// n (the rate / 100 above 100) -> preset index; any other n selects 5.
const struct {
    // The index points into baudrate_type: 115200 gives n = 1152, index 7 and the reply "115200".
    // Index 11 is the "10" entry, reached by 10 as well as by 1000.
    int n, index;
} kBaudPresets[] = {{10, 11}, {12, 0},   {24, 1},   {48, 2},   {96, 3},   {192, 4},
                    {384, 5}, {567, 6},  {1152, 7}, {2304, 8}, {4608, 9}, {9216, 10}};
// Index of "38400" in baudrate_type.
constexpr int kBaudOther = 5;

// The Send Mode and Send Time fields of each output type.
const struct {
    // Pointers to members let one handler serve the four output types: it picks the row by
    // DigitalType and then reads or writes that type's own field.
    int32_t HWinfoRecord::*mode;
    double HWinfoRecord::*interval;
} kSendFields[] = {
    {&HWinfoRecord::UartSendMode, &HWinfoRecord::UartInterval},
    {&HWinfoRecord::I2cSendMode, &HWinfoRecord::I2cInterval},
    {&HWinfoRecord::SpiSendMode, &HWinfoRecord::SpiInterval},
    {&HWinfoRecord::DArbSendMode, &HWinfoRecord::DArbInterval},
};

template <typename T>
T Get(scpi_t* context, T HWinfoRecord::*field) {
    // Each call is its own trip through the window, and without a window the result is T{}, that
    // is 0 for the number fields. Callers can't tell that from a stored 0.
    return ScpiAsk(context, [field](RemoteFace& f) { return f.Record().*field; }, T{});
}
template <typename T>
void Set(scpi_t* context, T HWinfoRecord::*field, T v) {
    // Drops the answer of SetSystemField, so it is for values the handler has already limited,
    // such as a choice tag, a preset index or a checked bit count. Values with a range of their
    // own go through Store.
    ScpiOnGui(context, [field, v](RemoteFace& f) { f.SetSystemField(field, v); });
}

// Stores v when the record's check of the field takes it; else -222 and
// nothing changes, so the next start still takes the saved record.
template <typename T>
scpi_result_t Store(scpi_t* context, T HWinfoRecord::*field, T v) {
    // The fallback is false, so a missing window is reported as -222 too.
    if (!ScpiAsk(context, [field, v](RemoteFace& f) { return f.SetSystemField(field, v); }, false)) {
        SCPI_ErrorPush(context, SCPI_ERROR_DATA_OUT_OF_RANGE);
        return SCPI_RES_ERR;
    }
    return SCPI_RES_OK;
}

bool DigitalLit(scpi_t* context) {
    // KeyLit is compared with 0 because it gives a number, not a bool; without a window the output
    // counts as off.
    return ScpiAsk(context, [](RemoteFace& f) { return f.KeyLit(kDigitalKey) != 0; }, false);
}

scpi_result_t SCPI_GetDigital(scpi_t* context) {
    SCPI_ResultBool(context, DigitalLit(context));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetDigital(scpi_t* context) {
    bool on = false;
    if (!SCPI_ParamBool(context, &on, true)) return ScpiMissing(context);
    scpi_comm* comm = ScpiComm(context);
    if (!comm) return SCPI_RES_ERR;
    // The key toggles, so the present state is read first and a request for the state already
    // reached presses nothing.
    const bool lit = DigitalLit(context);
    if (on && !lit) comm->emitSendKey(kDigitalKey);
    if (!on && lit) {
        // Switching off takes one press while the digital panel is in front and two when it is
        // not. The first press then serves to bring the panel forward, and the pause gives it time
        // to get there before the second.
        const bool front = ScpiAsk(context, [](RemoteFace& f) { return f.DigitalInFront(); }, false);
        if (!front) {
            comm->emitSendKey(kDigitalKey);
            Clock::SleepMs(kScpiPanelKeyPauseMs);
        }
        comm->emitSendKey(kDigitalKey);
    }
    return SCPI_RES_OK;
}

// The current type's fields; nullptr for a type outside 0..3.
const auto* SendFields(scpi_t* context) {
    // The range check guards the array index, since the type comes from the record. Callers have
    // to test for nullptr before they use the fields.
    const int32_t type = Get(context, &HWinfoRecord::DigitalType);
    return type >= 0 && type <= 3 ? &kSendFields[type] : nullptr;
}

scpi_result_t SCPI_GetDigitalAS(scpi_t* context) {
    const auto* f = SendFields(context);
    if (!f) return SCPI_RES_ERR;
    // Send mode 0 is automatic, so the reply is the reverse of the stored value: 0 answers 1 and 1
    // answers 0.
    SCPI_ResultBool(context, Get(context, f->mode) == 0);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetDigitalAS(scpi_t* context) {
    bool on = false;
    if (!SCPI_ParamBool(context, &on, true)) return ScpiMissing(context);
    // ON stores 0 and OFF stores 1, the inverse used by the query. With a type outside 0..3
    // nothing is stored and the command still succeeds.
    if (const auto* f = SendFields(context)) Set(context, f->mode, on ? 0 : 1);
    return SCPI_RES_OK;
}

// A number without a unit or with the given one; any other unit is -109.
bool ReadDigitalNumber(scpi_t* context, int unit, double* value) {
    return ScpiReadNumber(context, unit, value, nullptr, 1, SCPI_ERROR_MISSING_PARAMETER);
}

scpi_result_t SCPI_GetDigitalInterval(scpi_t* context) {
    const auto* f = SendFields(context);
    // An unknown type answers 0 here, where the AS query returns an error instead.
    SCPI_ResultScientific(context, f ? Get(context, f->interval) : 0.0);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetDigitalInterval(scpi_t* context) {
    double v = 0;
    // The helper has already queued the error, so the handler returns without adding one. The
    // value is in seconds, as kSecond's units scale to that.
    if (!ReadDigitalNumber(context, kSecond, &v)) return SCPI_RES_ERR;
    const auto* f = SendFields(context);
    return f ? Store(context, f->interval, v) : SCPI_RES_OK;
}

// The field is a template argument, so each instance is a plain function that fits the handler
// column of the command table.
template <int32_t HWinfoRecord::*Field>
scpi_result_t SCPI_GetDigitalInt(scpi_t* context) {
    SCPI_ResultInt(context, Get(context, Field));
    return SCPI_RES_OK;
}

template <int32_t HWinfoRecord::*Field>
scpi_result_t SCPI_SetDigitalClock(scpi_t* context) {
    double v = 0;
    if (!ReadDigitalNumber(context, kHertz, &v)) return SCPI_RES_ERR;
    // Converting a double outside the int32 range is undefined, so the check has to come before
    // the cast. Written as a negated "inside" test it also refuses NaN, for which both comparisons
    // are false.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) {
        SCPI_ErrorPush(context, SCPI_ERROR_DATA_OUT_OF_RANGE);
        return SCPI_RES_ERR;
    }
    // The cast drops the fraction, so 1000.7 Hz is stored as 1000; the field's own range is then
    // checked by Store.
    return Store(context, Field, int32_t(v));
}

scpi_result_t SCPI_SetDigitalIicAddress(scpi_t* context) {
    int32_t v = 0;
    if (!SCPI_ParamInt(context, &v, true)) return ScpiMissing(context);
    // No range is tested here; SetSystemField decides, and a refusal becomes -222.
    return Store(context, &HWinfoRecord::I2cAddress, v);
}

scpi_result_t SCPI_GetDigitalBaud(scpi_t* context) {
    // baudrate_type has 12 entries, so the clamp to 0..11 keeps an odd stored value from reading
    // outside it.
    const char* text = baudrate_type[std::clamp(Get(context, &HWinfoRecord::UartBaud), 0, 11)];
    SCPI_ResultCharacters(context, text, std::strlen(text));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetDigitalBaud(scpi_t* context) {
    double x = 0;
    // Unit 0 accepts plain numbers alone: "9600 bps" has kind 8 and is refused with -109.
    if (!ReadDigitalNumber(context, 0, &x)) return SCPI_RES_ERR;
    // Keeps x, or x / 100 for the larger values, within the int range before the conversion. NaN
    // fails the test as well and ends as -109.
    if (!(x > -2147483648.0 && x < 2147483647.0 * 100)) return ScpiMissing(context);
    // Above 100 the number is taken in hundreds with the rest cut off: 9600 and 9650 both give 96
    // and so index 3. Exactly 100 is not divided, matches no preset and ends at kBaudOther.
    const long long n = x > 100 ? static_cast<long long>(x / 100) : static_cast<long long>(x);
    // Stays in place when no preset matches: 57600 gives 576, which is not in the list, so index 5
    // is stored.
    int index = kBaudOther;
    for (const auto& p : kBaudPresets)
        if (p.n == n) index = p.index;
    Set(context, &HWinfoRecord::UartBaud, index);
    return SCPI_RES_OK;
}

// Data bits 4-8 and stop bits 1-2 are stored less their smallest value.
template <int32_t HWinfoRecord::*Field, int Low, int High>
scpi_result_t SCPI_SetDigitalBits(scpi_t* context) {
    int32_t v = 0;
    if (!SCPI_ParamInt(context, &v, true)) return ScpiMissing(context);
    if (v < Low || v > High) {
        SCPI_ErrorPush(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        return SCPI_RES_ERR;
    }
    // The range was checked above, so the stored value runs from 0 to High - Low: 8 data bits are
    // stored as 4 and 2 stop bits as 1.
    Set(context, Field, v - Low);
    return SCPI_RES_OK;
}

template <int32_t HWinfoRecord::*Field, int Low, int High>
scpi_result_t SCPI_GetDigitalBits(scpi_t* context) {
    // The clamp works on the stored form, before Low is added back: for data bits a stored 4
    // answers 8, and a stored 9 is cut to 4 and answers 8 as well.
    SCPI_ResultInt(context, std::clamp(Get(context, Field), 0, High - Low) + Low);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetDigitalParity(scpi_t* context) {
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, uart_verify, &tag, true)) return ScpiMissing(context);
    // The choice tag is stored as it is, 0 to 2, which is what the query uses as its row index.
    Set(context, &HWinfoRecord::UartParity, tag);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetDigitalParity(scpi_t* context) {
    // Keeps the index on the three named rows; row 3 is the end row, whose null name would go into
    // strlen.
    const int32_t v = std::clamp(Get(context, &HWinfoRecord::UartParity), 0, 2);
    const char* text = uart_verify[v].name;
    SCPI_ResultCharacters(context, text, std::strlen(text));
    return SCPI_RES_OK;
}

// Checked by the format and data queries before they ask the panel; without a window it counts as
// no panel.
bool HasPanel(scpi_t* context) {
    return ScpiAsk(context, [](RemoteFace& f) { return f.HasDigital(); }, false);
}


scpi_result_t SCPI_SetDigitalType(scpi_t* context) {
    int32_t tag = 0;
    // Another word than the four types and a missing one both end in ScpiMissing, so -109 is
    // queued for either.
    if (!SCPI_ParamChoice(context, digital_type, &tag, true) || tag < 0 || tag > 3) return ScpiMissing(context);
    ScpiOnGui(context, [tag](RemoteFace& f) { f.SetDigitalType(int(tag)); });
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetDigitalType(scpi_t* context) {
    // The clamp makes sure a keyword is found: a stored -1 answers UART and a stored 9 answers
    // DARB.
    return ScpiResultKeyword(context, digital_type, std::clamp(Get(context, &HWinfoRecord::DigitalType), 0, 3));
}

scpi_result_t SCPI_SetDigitalFormat(scpi_t* context) {
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, digital_format, &tag, true)) return ScpiMissing(context);
    // Tested after the argument, so a bad word gives -109 even without a panel; a good word
    // without a panel gives -108.
    if (!HasPanel(context)) {
        SCPI_ErrorPush(context, SCPI_ERROR_PARAMETER_NOT_ALLOWED);
        return SCPI_RES_ERR;
    }
    if (tag > 2) {
        SCPI_ErrorPush(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        return SCPI_RES_ERR;
    }
    ScpiOnGui(context, [tag](RemoteFace& f) { f.SetDigitalFormat(int(tag)); });
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetDigitalFormat(scpi_t* context) {
    if (!HasPanel(context)) return SCPI_RES_ERR;
    // A negative format from the panel is raised to 0 and answers DEC.
    return ScpiResultKeyword(context, digital_format, ScpiAsk(context, [](RemoteFace& f) {
        return std::max(f.DigitalFormat(), 0);
    }, 0));
}

// Nothing is transferred yet: this marks the next message as data, and SCPI_RecvDigitalData takes
// it on delivery. The panel is not checked here, so a refusal shows up at delivery.
scpi_result_t SCPI_SetDigitalData(scpi_t*) {
    ScpiUploads::Arm(ScpiUploads::kDigitalData);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_GetDigitalData(scpi_t* context) {
    if (!HasPanel(context)) return SCPI_RES_ERR;
    // The bytes come back by value, so the reply is written from a copy and not from the panel's
    // own buffer. The explicit size lets zero bytes through.
    const QByteArray bytes = ScpiAsk(context, [](RemoteFace& f) { return f.DigitalData(); }, QByteArray());
    SCPI_ResultArbitraryBlock(context, bytes.constData(), size_t(bytes.size()));
    return SCPI_RES_OK;
}

// One send, in manual mode only, with the output on.
scpi_result_t SCPI_DigitalTrigger(scpi_t* context) {
    // The && keeps DigitalSendOnce from being called while the output is off. An output that is
    // off, a refused send and a missing window all end as -200.
    const bool sent = DigitalLit(context) && ScpiAsk(context, [](RemoteFace& f) { return f.DigitalSendOnce(); }, false);
    if (sent) return SCPI_RES_OK;
    SCPI_ErrorPush(context, SCPI_ERROR_EXECUTION_ERROR);
    return SCPI_RES_ERR;
}

// Arms the next message as the wave of the header's channel.
scpi_result_t ArmWave(scpi_t* context, int kind) {
    int ch = 0;
    // getCh has already queued -108 for a bad suffix. On success ch is 0 or 1, so WARB2 arms the
    // upload for index 1.
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    ScpiUploads::Arm(kind, ch);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_WriteModARB(scpi_t* context) { return ArmWave(context, ScpiUploads::kModulatingWave); }

scpi_result_t SCPI_WriteBaseARB(scpi_t* context) {
    // The buffer can be null, and printing a null pointer with %s is undefined, hence the empty
    // text.
    SCPI_LOG("scpi-INFO", "into SCPI_WriteBaseARB:%s\r\n", context->buffer ? context->buffer : "");
    return ArmWave(context, ScpiUploads::kCarrierWave);
}

scpi_result_t SCPI_GetChDisplayData(scpi_t* context) {
    scpi_comm* comm = ScpiComm(context);
    if (!comm) return SCPI_RES_ERR;
    QImage image;
    // The image is a local and is read right after this call, so the receiver has to fill it
    // before the call returns; a queued delivery would come too late and write to a dead object.
    comm->emitPrintfscreen_sig(&image);
    // The panel's drawing colours are stored with red and blue swapped.
    image = image.rgbSwapped();
    QByteArray png;
    QBuffer out(&png);
    // The tests run in this order because each needs the one before: an image, then an open
    // buffer, then the encoding into it. A failure sends no block and queues no error, just the
    // log line and the error result.
    if (image.isNull() || !out.open(QIODevice::WriteOnly) || !image.save(&out, "png")) {
        SCPI_LOG("scpi-INFO", "save to png false\r\n");
        return SCPI_RES_ERR;
    }
    SCPI_LOG("scpi-INFO", "##### bytearray size:%d #####\n\r\r\n", int(png.size()));
    SCPI_ResultArbitraryBlock(context, png.constData(), size_t(png.size()));
    return SCPI_RES_OK;
}

// The command list's texts made from the tables, kept as long as the table.
const char* Listed(std::string text) {
    // A deque does not move its elements on push_back, so the c_str() pointers given out earlier
    // stay valid. In a vector, growth would move the strings and could leave the table with
    // dangling texts.
    static std::deque<std::string> texts;
    texts.push_back(std::move(text));
    return texts.back().c_str();
}

std::string BaudList() {
    std::string s;
    // The separator goes before each entry but the first, which gives "1200|2400|" and so on up to
    // "|10".
    for (const char* b : baudrate_type) s += (s.empty() ? "" : "|") + std::string(b);
    return s;
}

}  // namespace

const std::vector<scpi_command_t>& ScpiDigitalRows() {
    // Built once, on the first call. The ranges shown for the interval, the clocks and the address
    // are asked from RemoteFace by field offset, so the list need not repeat limits kept
    // elsewhere. A header and its query form are separate rows with separate handlers.
    static const std::vector<scpi_command_t> rows = {
        {"DIGital?", SCPI_GetDigital, 0, "1|0", "whether the digital output is on"},
        {"DIGital", SCPI_SetDigital, 0, "ON|OFF|1|0", "the digital output on or off (its panel key)"},
        {"DIGital:TYPe?", SCPI_GetDigitalType, 0, "UART|IIC|SPI|DARB", "the digital output's type"},
        {"DIGital:TYPe", SCPI_SetDigitalType, 0, "UART|IIC|SPI|DARB", "the digital output's type (DARB: a \".ddf\" pattern)"},
        {"DIGital:FORMat?", SCPI_GetDigitalFormat, 0, "DEC|HEX|CHAR", "how the panel shows the data"},
        {"DIGital:FORMat", SCPI_SetDigitalFormat, 0, "DEC|HEX|CHAR", "how the panel shows the data"},
        {"DIGital:DATa?", SCPI_GetDigitalData, 0, "definite-length block", "the data the output sends"},
        {"DIGital:DATa", SCPI_SetDigitalData, 0, "", "the next message is the data to send (at most 1024 bytes)"},
        {"DIGital:TRIGger", SCPI_DigitalTrigger, 0, "", "one send, in manual send mode with the output on (else -200)"},
        {"DIGital:AS?", SCPI_GetDigitalAS, 0, "1|0", "whether the current type sends automatically (0: manual)"},
        {"DIGital:AS", SCPI_SetDigitalAS, 0, "ON|OFF|1|0", "automatic (ON) or manual send of the current type"},
        {"DIGital:AS:INTerval?", SCPI_GetDigitalInterval, 0, "number", "the current type's send interval, s"},
        {"DIGital:AS:INTerval", SCPI_SetDigitalInterval, 0, "number [time unit]", "the current type's send interval",
         Listed("the UART: " + RemoteFace::SystemFieldRange(offsetof(HWinfoRecord, UartInterval)) + " s (else -222); the others: any finite number")},
        {"DIGital:SPI:CLOCk?", SCPI_GetDigitalInt<&HWinfoRecord::SpiClock>, 0, "integer", "the SPI clock, Hz"},
        {"DIGital:SPI:CLOCk", SCPI_SetDigitalClock<&HWinfoRecord::SpiClock>, 0, "number [frequency unit]", "the SPI clock",
         Listed(RemoteFace::SystemFieldRange(offsetof(HWinfoRecord, SpiClock)) + " Hz (else -222)")},
        {"DIGital:IIC:CLOCk?", SCPI_GetDigitalInt<&HWinfoRecord::I2cClock>, 0, "integer", "the I2C clock, Hz"},
        {"DIGital:IIC:CLOCk", SCPI_SetDigitalClock<&HWinfoRecord::I2cClock>, 0, "number [frequency unit]", "the I2C clock",
         Listed(RemoteFace::SystemFieldRange(offsetof(HWinfoRecord, I2cClock)) + " Hz (else -222)")},
        {"DIGital:IIC:ADDRess?", SCPI_GetDigitalInt<&HWinfoRecord::I2cAddress>, 0, "integer", "the I2C address"},
        {"DIGital:IIC:ADDRess", SCPI_SetDigitalIicAddress, 0, "integer", "the I2C address",
         Listed(RemoteFace::SystemFieldRange(offsetof(HWinfoRecord, I2cAddress)) + " (else -222)")},
        {"DIGital:UART:BAUDrate?", SCPI_GetDigitalBaud, 0, Listed(BaudList()), "the UART's baud rate (10: the free clock entry)"},
        {"DIGital:UART:BAUDrate", SCPI_SetDigitalBaud, 0, "number", "the UART's baud rate, one of the panel's list",
         Listed(BaudList() + ": a number above 100 counts in hundreds (9600 and 96 pick 9600, 1000 and 10 the free "
                "clock entry); another value, 57600 among them, becomes " + std::string(baudrate_type[kBaudOther]))},
        {"DIGital:UART:DATa?", SCPI_GetDigitalBits<&HWinfoRecord::UartDataBits, 4, 8>, 0, "4-8", "the UART's data bits"},
        {"DIGital:UART:DATa", SCPI_SetDigitalBits<&HWinfoRecord::UartDataBits, 4, 8>, 0, "4-8", "the UART's data bits"},
        {"DIGital:UART:STOP?", SCPI_GetDigitalBits<&HWinfoRecord::UartStopBits, 1, 2>, 0, "1|2", "the UART's stop bits"},
        {"DIGital:UART:STOP", SCPI_SetDigitalBits<&HWinfoRecord::UartStopBits, 1, 2>, 0, "1|2", "the UART's stop bits"},
        {"DIGital:UART:PARity?", SCPI_GetDigitalParity, 0, "NONe|ODD|EVEN", "the UART's parity"},
        {"DIGital:UART:PARity", SCPI_SetDigitalParity, 0, "NONe|ODD|EVEN", "the UART's parity"},
        {"DISPlay:DATA?", SCPI_GetChDisplayData, 0, "definite-length block", "the screen as PNG"},
        {"WARB#:MODulate", SCPI_WriteModARB, 0, "", "the next message is a wave file (\".bsv\" form), CH#'s modulating wave "
         "(one the wave reader refuses: -224)"},
        {"WARB#:CARRier", SCPI_WriteBaseARB, 0, "", "the next message is a wave file (\".bsv\" form), CH#'s arbitrary wave "
         "(one the wave reader refuses: -224)"},
    };
    return rows;
}

// At most the panel's 1024 data bytes; the panel sends them to the FPGA.
int SCPI_RecvDigitalData(scpi_t* context, const char* data, int len) {
    // The lambda holds the caller's raw pointer, which works because Ask hands back the result and
    // so is finished before data can go away. Data the panel refuses, or a missing window, queues
    // -224.
    if (!ScpiAsk(context, [data, len](RemoteFace& f) { return f.SetDigitalData(data, len); }, false))
        SCPI_ErrorPush(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
    return 1;
}

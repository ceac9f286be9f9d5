// Identification, system and factory commands.
#include "remote/scpi/commands/ScpiContext.h"

#include "Param/menu/KBD_KEY.h"
#include "functions/RemoteFace.h"
#include "platform/seams/Clock.h"
#include "functions/RemoteParamCodes.h"
#include "remote/scpi/ScpiLog.h"
#include "remote/pclink/CommHost.h"
#include "remote/scpi/worker/ScpiUploads.h"
#include "remote/scpi/worker/scpi_comm.h"
#include "remote/scpi/worker/scpi_thread.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

// Handles the remote commands that ScpiSystemRows ties to the functions here. A setter reads its
// parameter before it changes anything, then passes the change to the GUI side with ScpiOnGui;
// queries fetch values from there with ScpiAsk. The panel lock goes through CommHost, and counter
// key presses go through the worker. SYSTem:CONFigure only arms an upload, and SetConfig loads a
// settings record that came as raw bytes. pc_lock is atomic and stands outside the unnamed
// namespace, so other sources and threads can read the lock state.
std::atomic<bool> pc_lock{false};

namespace {

// One key serves both ways: its light tells whether the counter is on, and pressing it changes
// that.
constexpr int kCounterKey = 67;
constexpr int kResetPauseMs = 500;
constexpr int kAllKeys = 255;
const int cbacklight[] = {30, 40, 50, 60, 70, 80, 90, 100};

// In these tables the entry with a null name ends the list, so it must stay last.
const scpi_choice_def_t ChoicePhaseMode[] = {{"INDependent", 0}, {"SYNChronization", 1}, {nullptr, 0}};
const scpi_choice_def_t ChoiceLanguage[] = {
    {"ENGLish", 0}, {"SIMChinese", 1}, {"TRAChinese", 2}, {"KOREan", 3}, {nullptr, 0}};
// The tags of this table and of ChoiceSleepTime are written to the settings record as they stand,
// so SPACe stores 1. Renumbering them would change the meaning of records already saved.
const scpi_choice_def_t ChoiceNumFormat[] = {{"COMMa", 0}, {"SPACe", 1}, {nullptr, 0}};
const scpi_choice_def_t ChoiceSleepTime[] = {
    {"CLOSe", 0}, {"5MIN", 1}, {"15MIN", 2}, {"30MIN", 3}, {"60MIN", 4}, {nullptr, 0}};


// Sends the bytes by their count and without quotes. The result is always SCPI_RES_OK, so a text
// query can end by returning this call.
scpi_result_t ResultText(scpi_t* context, const QByteArray& text) {
    SCPI_ResultCharacters(context, text.constData(), size_t(text.size()));
    return SCPI_RES_OK;
}

// Without a worker the line is empty, and SCPI_InfoQ then prints an empty field between its commas
// instead of failing.
QByteArray SysInfoLine(scpi_t* context, int i) {
    scpi_thread* worker = ScpiWorker(context);
    return worker ? worker->SysInfoLine(i) : QByteArray();
}

// An int field of the settings record, read and written on the GUI thread.
int32_t GetField(scpi_t* context, int32_t HWinfoRecord::*field) {
    // The pointer to member picks the field, so a single accessor serves Language, Separator,
    // Beep, Brightness and ScreenSaver. The last argument, 0, is the fallback answer.
    return ScpiAsk(context, [field](RemoteFace& f) { return f.Record().*field; }, int32_t(0));
}
// Field and value are captured by copy, so the lambda does not depend on this call's arguments.
// Settings that need more than a stored number, such as language and beep, use their own
// RemoteFace setters instead.
void SetField(scpi_t* context, int32_t HWinfoRecord::*field, int32_t value) {
    ScpiOnGui(context, [field, value](RemoteFace& f) { f.SetSystemField(field, value); });
}

// Without a worker the text is built here with an empty product, which leaves the second field
// blank: "maker,,serial,version".
scpi_result_t SCPI_IdnQ(scpi_t* context) {
    scpi_thread* worker = ScpiWorker(context);
    return ResultText(context, worker ? worker->Identification() : ScpiIdentificationText(QByteArray()));
}

scpi_result_t SCPI_Rst(scpi_t* context) {
    scpi_comm* comm = ScpiComm(context);
    if (!comm) return SCPI_RES_ERR;
    int ok = 0;
    double value = 0;
    comm->emitRemoteWriteParam(&ok, 0, RemoteParamCodes::kFactoryReset, &value);
    // Blocks this handler for half a second after the reset is requested, so the command does not
    // return while the reset has only just been asked for.
    Clock::SleepMs(kResetPauseMs);
    return SCPI_RES_OK;
}

// The text is joined, not formatted, so the percent sign in "%EN#SN" goes out as it stands.
scpi_result_t SCPI_ModelIdnQ(scpi_t* context) {
    return ResultText(context, QByteArray(kScpiModel) + "%EN#SN" + ScpiSerialText());
}

scpi_result_t SCPI_InfoQ(scpi_t* context) {
    const QByteArray logic = SysInfoLine(context, 2);
    const QByteArray product = SysInfoLine(context, 0);
    const double maxSine = ScpiAsk(context, [](RemoteFace& f) { return f.MaxSineFrequency(); }, 0.0);
    char text[1024];
    // The sine limit is divided down from Hz and cut to whole MHz: 60000000 gives "60MHz", and
    // 59900000 gives "59MHz". The rate 2.04 is printed with one decimal, as "2.0GSa/s".
    const int n = std::snprintf(text, sizeof text, "20220225,%s,%s,AWG,ZKR7XXX,%dMHz,%1.1fGSa/s,4CH,%s,**,%s,*,*",
                                kScpiVersion, logic.constData(), int(maxSine / 1000000), 2.04,
                                product.constData(), ScpiSerialText());
    // snprintf returns the length the full text would have had, which can exceed the buffer. The
    // cap of 1023 keeps the copy to the characters really written.
    const QByteArray info(text, std::min<int>(n, int(sizeof text) - 1));
    std::fprintf(stderr, "##### SCPI_Info,%s #####\n\r", info.constData());
    return ResultText(context, info);
}

// Reports the shared flag, without asking the panel about its keys.
scpi_result_t SCPI_LockQ(scpi_t* context) {
    SCPI_ResultBool(context, pc_lock.load());
    return SCPI_RES_OK;
}

scpi_result_t SCPI_Lock(scpi_t* context) {
    CommHost* host = ScpiHostOf(context);
    bool on = false;
    if (!SCPI_ParamBool(context, &on, true)) return ScpiMissing(context);
    // Tested before pc_lock is written, so a command that cannot reach the panel leaves the flag
    // as it was.
    if (!host) return SCPI_RES_ERR;
    pc_lock = on;
    // ON hands over the endless lock time and OFF hands over 0. The flag, the timer and the key
    // lock change together, and a new way to lock or free the panel must keep all three in step.
    host->SetKeyLocalTimer(on ? kScpiLockForever : 0);
    host->SetRealKeyLock(kAllKeys, on);
    return SCPI_RES_OK;
}

// Reading takes the entry out of the list, so repeated queries walk from the newest error back to
// the oldest and end at code 0.
scpi_result_t SCPI_ErrorQ(scpi_t* context) {
    const int16_t code = ScpiTakeNewestError();
    char text[128];
    const int n = std::snprintf(text, sizeof text, "%d,\"%s\"", code, SCPI_ErrorTranslate(code));
    return ResultText(context, QByteArray(text, n));
}

scpi_result_t SCPI_ErrorClear(scpi_t*) {
    ScpiClearErrors();
    return SCPI_RES_OK;
}

scpi_result_t SCPI_ConfigQ(scpi_t* context) {
    // Sized to the whole record before the call, because TakeSettings gets only a bare pointer and
    // no length.
    QByteArray image(kHWinfoSize, '\0');
    // The lambda fills a local buffer by reference, so this relies on ScpiOnGui returning only
    // after the lambda has run. Otherwise the reply would carry zeros, or the buffer would be gone
    // when it is written.
    ScpiOnGui(context, [&](RemoteFace& f) { f.TakeSettings(reinterpret_cast<unsigned char*>(image.data())); });
    // The library puts the block header in front: for 2140 bytes that is "#42140", a 4 for the
    // number of length digits and then the length.
    SCPI_ResultArbitraryBlock(context, image.constData(), size_t(image.size()));
    return SCPI_RES_OK;
}

// Takes no parameter, since the record does not travel with this command. It only marks the next
// message as settings data.
scpi_result_t SCPI_Config(scpi_t*) {
    ScpiUploads::Arm(ScpiUploads::kSettings);
    return SCPI_RES_OK;
}

// The tag is the constant 1, so the answer is SYNChronization whatever the settings hold.
scpi_result_t SCPI_PhaseModeQ(scpi_t* context) { return ScpiResultKeyword(context, ChoicePhaseMode, 1); }
// Fails without calling SCPI_ErrorPush, so this handler adds nothing to the error list.
scpi_result_t SCPI_PhaseMode(scpi_t*) { return SCPI_RES_ERR; }

scpi_result_t SCPI_LanguageQ(scpi_t* context) {
    // Clamping keeps the tag inside the table even if the record holds a stray number: a stored 7
    // is reported as KOREan.
    return ScpiResultKeyword(context, ChoiceLanguage, std::clamp(GetField(context, &HWinfoRecord::Language), 0, 3));
}

scpi_result_t SCPI_Language(scpi_t* context) {
    scpi_number_t n;
    if (!SCPI_ParamNumber(context, ChoiceLanguage, &n, true)) return ScpiMissing(context);
    // The language words are passed as the special values of a number, so a plain number also
    // parses but leaves special false. "SIMC" is accepted with tag 1, while "1" is refused here
    // with -224.
    if (!n.special || n.tag < 0 || n.tag > 4) {
        SCPI_ErrorPush(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        return SCPI_RES_ERR;
    }
    const int32_t language = std::clamp(n.tag, 0, 3);
    ScpiOnGui(context, [language](RemoteFace& f) { f.SetLanguage(language); });
    return SCPI_RES_OK;
}

scpi_result_t SCPI_NumFormatQ(scpi_t* context) {
    // Any stored value other than 1 reads as COMMa, so the reply always names one of the two
    // formats.
    const int32_t v = GetField(context, &HWinfoRecord::Separator);
    return ScpiResultKeyword(context, ChoiceNumFormat, v == 1 ? 1 : 0);
}

// A keyword of the table into an int field.
scpi_result_t SetChoiceField(scpi_t* context, const scpi_choice_def_t* table, int32_t HWinfoRecord::*field) {
    // The tag of the matched keyword becomes the stored value: "15MIN" writes 2 to ScreenSaver.
    // When no keyword is read the field stays untouched.
    int32_t tag = 0;
    if (!SCPI_ParamChoice(context, table, &tag, true)) return ScpiMissing(context);
    SetField(context, field, tag);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_NumFormat(scpi_t* context) {
    return SetChoiceField(context, ChoiceNumFormat, &HWinfoRecord::Separator);
}

scpi_result_t SCPI_BeepQ(scpi_t* context) {
    // Any nonzero value counts as on and is reported as 1.
    SCPI_ResultBool(context, GetField(context, &HWinfoRecord::Beep) != 0);
    return SCPI_RES_OK;
}

scpi_result_t SCPI_Beep(scpi_t* context) {
    bool on = false;
    if (!SCPI_ParamBool(context, &on, true)) return ScpiMissing(context);
    ScpiOnGui(context, [on](RemoteFace& f) { f.SetBeep(on); });
    return SCPI_RES_OK;
}

scpi_result_t SCPI_BrightnessQ(scpi_t* context) {
    SCPI_ResultInt(context, GetField(context, &HWinfoRecord::Brightness));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_Brightness(scpi_t* context) {
    int32_t level = 0;
    if (!SCPI_ParamInt(context, &level, true)) return ScpiMissing(context);
    // Only an exact level counts and nothing is rounded: 50 is applied, while 55 leaves the
    // backlight alone and still returns SCPI_RES_OK.
    if (std::find(std::begin(cbacklight), std::end(cbacklight), level) == std::end(cbacklight)) return SCPI_RES_OK;
    // The record and the backlight are set in the same lambda, so the level that
    // SYSTem:BRIGhtness? reads back and the level applied do not drift apart.
    ScpiOnGui(context, [level](RemoteFace& f) {
        f.SetSystemField(&HWinfoRecord::Brightness, level);
        f.SetBrightness(level);
    });
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SleepTimeQ(scpi_t* context) {
    return ScpiResultKeyword(context, ChoiceSleepTime, GetField(context, &HWinfoRecord::ScreenSaver));
}

scpi_result_t SCPI_SleepTime(scpi_t* context) {
    return SetChoiceField(context, ChoiceSleepTime, &HWinfoRecord::ScreenSaver);
}

// The state is taken from the light of the counter's key, and false is the fallback answer.
bool CounterLit(scpi_t* context) {
    return ScpiAsk(context, [](RemoteFace& f) { return f.KeyLit(kCounterKey) != 0; }, false);
}

scpi_result_t SCPI_CymometerQ(scpi_t* context) {
    SCPI_ResultBool(context, CounterLit(context));
    return SCPI_RES_OK;
}

// Works by pressing the panel key, so it first looks at the present state and sends nothing when
// that already matches. Turning on takes one press. Turning off takes one press if the counter is
// in front, and two if it is lit behind another page.
scpi_result_t SCPI_Cymometer(scpi_t* context) {
    bool on = false;
    if (!SCPI_ParamBool(context, &on, true)) return ScpiMissing(context);
    auto* worker = static_cast<scpi_thread*>(context->user_context);
    if (!worker) return SCPI_RES_ERR;
    const bool lit = CounterLit(context);
    if (on && !lit) worker->emitSendKey(kCounterKey);
    if (!on && lit) {
        const bool front = ScpiAsk(context, [](RemoteFace& f) { return f.CounterInFront(); }, false);
        // With the counter behind another page, the first press only brings it to the front and
        // the second one turns it off. The pause lets the first press take effect before the next.
        if (!front) {
            worker->emitSendKey(kCounterKey);
            Clock::SleepMs(kScpiPanelKeyPauseMs);
        }
        worker->emitSendKey(kCounterKey);
    }
    return SCPI_RES_OK;
}

// A value of the counter's last measurement, from its published snapshot.
template <RemoteFace::CounterValueKind Which>
scpi_result_t SCPI_CymometerValueQ(scpi_t* context) {
    // The kind is a template argument, so each measurement gets its own plain function that fits
    // the command table, and the lambda needs no capture.
    SCPI_ResultScientific(context, ScpiAsk(context, [](RemoteFace& f) { return f.CounterValue(Which); }, 0.0));
    return SCPI_RES_OK;
}

scpi_result_t SCPI_SetSN(scpi_t* context) {
    const char* text = nullptr;
    size_t len = 0;
    if (!SCPI_ParamCharacters(context, &text, &len, true)) return ScpiMissing(context);
    // Zero-filled, and at most 31 characters are copied, so the text is always terminated. The
    // copy also stops at the first CR or LF, which keeps a line ending out of the number.
    char sn[32] = {};
    size_t n = 0;
    while (n < len && n < sizeof sn - 1 && text[n] != '\r' && text[n] != '\n') ++n;
    std::memcpy(sn, text, n);
    // The format is checked before anything is saved, so a refused number changes neither the file
    // nor the identification.
    if (!RemoteFace::SerialNumberTakes(QString::fromLatin1(sn))) {
        SCPI_ErrorPush(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        return SCPI_RES_ERR;
    }
    // A number the calibration file does not hold would be gone at the next start.
    const bool saved = ScpiAsk(context, [&sn](RemoteFace& f) { return f.SaveSerialNumber(QString::fromLatin1(sn)); }, false);
    if (!saved) {
        SCPI_ErrorPush(context, SCPI_ERROR_EXECUTION_ERROR);
        return SCPI_RES_ERR;
    }
    // The number is read back from RemoteFace instead of reusing the typed text, so replies show
    // what is really held. It must be set before RefreshIdentification, because the identification
    // text is built from ScpiSerialText.
    ScpiSetSerialText(ScpiAsk(context, [](RemoteFace&) { return RemoteFace::SerialNumber(); }, QByteArray()).constData());
    if (scpi_thread* worker = ScpiWorker(context)) worker->RefreshIdentification();
    return SCPI_RES_OK;
}

// Asks RemoteFace for the number and does not use the copy kept for the identification texts.
scpi_result_t SCPI_GetSN(scpi_t* context) {
    return ResultText(context, ScpiAsk(context, [](RemoteFace&) { return RemoteFace::SerialNumber(); }, QByteArray()));
}

}  // namespace

// Joins maker, product, serial number and version with commas. The product comes from the caller
// and may be empty, but its comma stays, so the later fields keep their places.
QByteArray ScpiIdentificationText(const QByteArray& product) {
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%s,%s,%s,%s", kScpiManufacturer, product.constData(),
                                ScpiSerialText(), kScpiVersion);
    // A text too long for the buffer is cut to 511 characters.
    return QByteArray(text, std::min<int>(n, int(sizeof text) - 1));
}

// The table is built on the first call and lives until the program ends, so the reference and its
// row pointers stay valid. Capitals in a pattern mark the short form: SYSTem answers to SYST and
// SYSTEM. There is no closing row with a null pattern here, and the ScpiHeaderIndex constructor
// needs one to stop.
const std::vector<scpi_command_t>& ScpiSystemRows() {
    static const std::vector<scpi_command_t> rows = {
        {"*IDN?", SCPI_IdnQ, 0, "maker,model,serial,version", "the identification"},
        {"*RST", SCPI_Rst, 0, "", "factory reset of the settings (the LAN settings kept)"},
        {"IDN?", SCPI_ModelIdnQ, 0, "model%EN#SNserial", "the model and serial number"},
        {"SYSTem:INFO?", SCPI_InfoQ, 0, "text", "date, versions, kind, model, top sine frequency, sample rate, serial number"},
        {"SYSTem:LOCK?", SCPI_LockQ, 0, "1|0", "whether the remote lock holds the panel"},
        {"SYSTem:LOCK", SCPI_Lock, 0, "ON|OFF|1|0", "locks (ON) or frees every key of the panel"},
        {"SYSTem:ERRor?", SCPI_ErrorQ, 0, "code,\"text\"", "takes the newest entry of the error list (0,\"No error\" when it is empty)"},
        {"SYSTem:ERRor", SCPI_ErrorClear, 0, "", "empties the error list"},
        {"SYSTem:CONFigure?", SCPI_ConfigQ, 0, "#42140 block", "the 2140-byte settings record"},
        {"SYSTem:CONFigure", SCPI_Config, 0, "", "the next message is a settings record, loaded whole; another size is refused with -108, a record its checks refuse with -224"},
        {"SYSTem:PHASe:MODe?", SCPI_PhaseModeQ, 0, "SYNChronization", "the channels' phase mode, always synchronised"},
        {"SYSTem:PHASe:MODe", SCPI_PhaseMode, 0, "INDependent|SYNChronization",
         "takes no setting: the mode stays synchronised, and no error is queued"},
        {"SYSTem:LANGuage?", SCPI_LanguageQ, 0, "ENGLish|SIMChinese|TRAChinese|KOREan", "the panel's language"},
        {"SYSTem:LANGuage", SCPI_Language, 0, "ENGLish|SIMChinese|TRAChinese|KOREan", "the panel's language"},
        {"SYSTem:NUMBer:FORMat?", SCPI_NumFormatQ, 0, "COMMa|SPACe", "the digit-group separator of the panel"},
        {"SYSTem:NUMBer:FORMat", SCPI_NumFormat, 0, "COMMa|SPACe", "the digit-group separator of the panel"},
        {"SYSTem:BEEP?", SCPI_BeepQ, 0, "1|0", "the key beep"},
        {"SYSTem:BEEP", SCPI_Beep, 0, "ON|OFF|1|0", "the key beep"},
        {"SYSTem:BRIGhtness?", SCPI_BrightnessQ, 0, "integer", "the backlight, in percent"},
        {"SYSTem:BRIGhtness", SCPI_Brightness, 0, "30|40|50|60|70|80|90|100", "the backlight, in percent", "the levels listed; another value changes nothing and queues no error"},
        {"SYSTem:SLEEP:TIMe?", SCPI_SleepTimeQ, 0, "CLOSe|5MIN|15MIN|30MIN|60MIN", "the screen saver's delay"},
        {"SYSTem:SLEEP:TIMe", SCPI_SleepTime, 0, "CLOSe|5MIN|15MIN|30MIN|60MIN", "the screen saver's delay"},
        {"SYSTem:CYMometer?", SCPI_CymometerQ, 0, "1|0", "whether the frequency counter is on"},
        {"SYSTem:CYMometer", SCPI_Cymometer, 0, "ON|OFF|1|0", "the frequency counter on or off (its panel key)"},
        {"SYSTem:CYMometer:FREQuency?", SCPI_CymometerValueQ<RemoteFace::kCounterFrequency>, 0, "number", "the counter's last frequency, Hz"},
        {"SYSTem:CYMometer:PERiod?", SCPI_CymometerValueQ<RemoteFace::kCounterPeriod>, 0, "number", "the counter's last period, s"},
        {"SYSTem:CYMometer:DUTY?", SCPI_CymometerValueQ<RemoteFace::kCounterDuty>, 0, "number", "the counter's last duty cycle, %"},
        {"SYSTem:CYMometer:PWIDTh?", SCPI_CymometerValueQ<RemoteFace::kCounterHighWidth>, 0, "number", "the counter's last positive width, s"},
        {"SYSTem:CYMometer:NWIDTh?", SCPI_CymometerValueQ<RemoteFace::kCounterLowWidth>, 0, "number", "the counter's last negative width, s"},
        {"FACTORY:MIS:SN", SCPI_SetSN, 0, "text", "the serial number, kept only once the calibration file holds it (else -200)"},
        {"FACTORY:MIS:SN?", SCPI_GetSN, 0, "text", "the serial number"},
    };
    return rows;
}

int SetConfig(scpi_t* context, const char* data, int size) {
    SCPI_LOG("scpi-INFO", "set system config:%d\r\n", size);
    // The size must match exactly, because the bytes are taken as a whole record. This refusal is
    // the only case that returns -1.
    if (!data || size != kHWinfoSize) {
        SCPI_ErrorPush(context, SCPI_ERROR_PARAMETER_NOT_ALLOWED);
        SCPI_LOG("scpi-ERRO", "config image %p of %d bytes refused\r\n", static_cast<const void*>(data), size);
        return -1;
    }
    // LoadSettings judges the content and answers false for a record it refuses. That case queues
    // -224 and still returns 1, so the return value alone does not tell whether the settings
    // changed.
    const bool taken = ScpiAsk(
        context, [&](RemoteFace& f) { return f.LoadSettings(reinterpret_cast<const unsigned char*>(data), size); }, false);
    // A refused image changes nothing.
    if (!taken) {
        SCPI_ErrorPush(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
        return 1;
    }
    // The menus, soft keys and LEDs follow the loaded record, as after a recall.
    if (CommHost* host = ScpiHostOf(context))
        host->OnGui([](RemoteFace& f) {
            f.InitUI(0);
            f.Key(KEY_IDLE);
        });
    return 1;
}

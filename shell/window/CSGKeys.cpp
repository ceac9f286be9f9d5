/*
 * Carries keys from the front panel, the console and the remote links to the menus, and keeps the
 * panel lock, the status message and the merged repaints. The entry slots unpack or screen a key
 * and pass it to OnKey, which lets OnKey1 act on it and then redraws. OnKey1 offers the key to the
 * overload check, the open filters, the menus and finally the function-key table, stopping at the
 * first that takes it. The lock type and deadline change under m_lockMutex, since remote links set
 * them from other threads, and their repaints are queued to the GUI thread.
 */
#include "shell/window/CSG.h"

#include "Param/menu/CGroupParam.h"
#include "Param/dialogs/CHelp.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "Param/dialogs/CMessageBox.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfoStore.h"
#include "shell/menus/CBackLight.h"
#include "shell/keys/KeyMap.h"
#include "shell/window/PanelColours.h"

#include <QDebug>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>

#include <memory>
#include <vector>

namespace {

constexpr int kOverloadBoxMs = 3000;
constexpr int64_t kLanEditorLockMs = 60000;
constexpr int64_t kFrameMs = 16;  // one display frame: asked repaints come at most this often

// A key word packs the code in the low byte and the repeat count in the upper 16 bits: 0x00030056
// is code 86 with count 3.
int KeyCode(int word) { return word & 0xFF; }
// The unsigned cast keeps the shift from spreading the sign bit, so a count of 0xFFFF comes out as
// 65535 and not as -1.
int KeyCount(int word) { return int(unsigned(word) >> 16); }

// The channel the wave keys act on: that of the group on top.
CH_Num TopMenuCh() {
    CGroupParam* top = CSysParam::GetTopMenu();
    return top ? top->CH() : MenuRegistry::TopCh();
}

// The function keys: what a key the menus left does. A mode key on a board
// whose model is unknown is refused with the model warning.
struct FunctionKey {
    KBD_KEY key;
    bool needsModel;
    void (*act)(CSG& ui);
};

// OnKey1 runs the first row whose key matches, so a key needs just one row here.
const FunctionKey kFunctionKeys[] = {
    {KEY_USER, false, [](CSG&) { SysParam.SetUser(); }},
    {KEY_DIGITAL, false, [](CSG&) { SysParam.SetDigitalCH(OPT_TOGGLE); }},
    {KEY_COUNTER, false, [](CSG&) { SysParam.SetCounterCH(OPT_TOGGLE); }},
    {KEY_MOD, true, [](CSG&) { SysParam.SetMod(CSysParam::GetTopSignCh(), OPT_TOGGLE); }},
    {KEY_SWEEP, true, [](CSG&) { SysParam.SetSweep(CSysParam::GetTopSignCh(), OPT_TOGGLE); }},
    {KEY_BURST, true, [](CSG&) { SysParam.SetBurst(CSysParam::GetTopSignCh(), OPT_TOGGLE); }},
    {KEY_SINE, false, [](CSG&) { SysParam.SetSine(TopMenuCh()); }},
    {KEY_NOISE, false, [](CSG&) { SysParam.SetNoise(TopMenuCh()); }},
    {KEY_SQUARE, false, [](CSG&) { SysParam.SetSquare(TopMenuCh()); }},
    {KEY_RAMP, false, [](CSG&) { SysParam.SetRamp(TopMenuCh()); }},
    {KEY_PULSE, false, [](CSG&) { SysParam.SetPulse(TopMenuCh()); }},
    {KEY_ARB, false, [](CSG&) { SysParam.SetArb(TopMenuCh()); }},
    {KEY_HARMONIC, false, [](CSG&) { SysParam.SetHarmonic(TopMenuCh()); }},
    {KEY_DC, false, [](CSG&) { SysParam.SetDC(TopMenuCh()); }},
    {KEY_CH1, false, [](CSG&) { SysParam.SetAnalogCH(CH1, OPT_TOGGLE); }},
    {KEY_CH2, false, [](CSG&) { SysParam.SetAnalogCH(CH2, OPT_TOGGLE); }},
    {KEY_CH_SWAP, false, [](CSG&) { SysParam.SwapCh(); }},
    // Keeps the settings of the link that holds the panel.
    {KEY_PRESET, false, [](CSG& ui) { SysParam.PreSet(ui.LockType.load()); }},
    {KEY_STORAGE, false, [](CSG&) { SysParam.SetStorage(); }},
    {KEY_UTILITY, false, [](CSG&) { SysParam.SetUtility(); }},
    {KEY_HELP, false, [](CSG&) { SysParam.SetHelp(); }},
};

}  // namespace

// Brightness and the idle time are renewed before the refusals below, so a key press ends the
// screen saver's dimming even when a link holds the panel and the key itself is dropped.
void CSG::KeyStepSlots(int inkey) {
    const int code = KeyCode(inkey);
    const int count = KeyCount(inkey);
    if (code <= KEY_REMOTE_CHANGED) {
        CBackLight::SetBrightness(HWinfo.Brightness);
        LastKey = int64_t(clock_tick());
    }
    if (GetRealKeyClock((unsigned char)code) || LockType.load() != LOCK_NONE || code > KEY_IDLE) return;
    OnKey(KBD_KEY(code), count);
}

// Unlike KeyStepSlots and keyPressEvent, this has no panel-lock test, so a key sent here acts even
// while a link holds the panel.
void CSG::KeySlots(int key) {
    if (key == KEY_CLOSE) close();
    if (key == KEY_SCREENSHOT) {
        PrScreen();
        return;
    }
    OnKey(KBD_KEY(key), 1);
}

// The key goes at once when no key filter is set or no modal dialog is up.
void CSG::KeyAfterDialog(int key) {
    QDialog* holder = KeyFilter ? DialogHoldingKeys() : nullptr;
    if (!holder) return KeySlots(key);
    // Both connections share this list, so whichever signal comes first drops the pair and the key
    // is sent once, not twice.
    auto links = std::make_shared<std::vector<QMetaObject::Connection>>();
    const auto again = [this, key, links] {
        for (const QMetaObject::Connection& c : *links) disconnect(c);
        links->clear();
        // Queued: the dialog's caller unwinds first; another dialog up by
        // then holds the key again.
        QMetaObject::invokeMethod(this, [this, key] { KeyAfterDialog(key); }, Qt::QueuedConnection);
    };
    links->push_back(connect(holder, &QDialog::finished, this, again));
    // Covers a dialog that is deleted without ever emitting finished.
    links->push_back(connect(holder, &QObject::destroyed, this, again));
}

QDialog* CSG::DialogHoldingKeys() {
    // exec() makes a dialog modal while it runs; the panels' dialogs (digital
    // output, counter) never are. The newest is the one on top.
    QDialog* held = nullptr;
    for (QDialog* d : findChildren<QDialog*>())
        if (d->isVisible() && d->isModal()) held = d;
    return held;
}

void CSG::keyPressEvent(QKeyEvent* event) {
    static int events = 0;
    qDebug() << "key event" << ++events;
    const int code = KeyCode(event->key());
    const int count = KeyCount(event->key());
    // The beep comes before the lock test, so a key refused by a locked panel still sounds.
    if (code != KEY_NONE && HWinfo.Beep != 0) CSetParam::SetBeep();
    if (LockType.load() == LOCK_NONE && code >= 0 && code <= KEY_IDLE) OnKey(KBD_KEY(code), count);
    qDebug() << "key event" << events << "done";
}

void CSG::TerminalSlots(int Signals) {
    if (Signals == -1)
        close();  // the key thread's quit() does nothing
    else if (Signals == KEY_SCREENSHOT)
        OnKey(KEY_NONE, 1);
}

// KEY_NONE stands for no key at all: it recomputes the top wave of both channels. The redraw sits
// here because OnKey1 returns early from many places, and each of those paths still needs it.
void CSG::OnKey(KBD_KEY key, int step) {
    if (key == KEY_NONE) {
        for (CH_Num ch : {CH1, CH2})
            if (CGroupParam* top = SysParam[ch][SLOT_TOP]) top->CreatWave();
    } else {
        OnKey1(key, step);
    }
    MakeBackground(MenuRegistry::TopCh(), SysParam.refreshBG());
    update();
}

void CSG::OnKey1(KBD_KEY key, int step) {
    CBackLight::SetBLPower(true);
    bool tripped = false;
    for (CH_Num ch : {CH1, CH2}) {
        // Overload protection comes before the key. Both channels are checked first, so two trips
        // give one box, and the key that found them is used up.
        if (!CSetParam::ChannelProtect(ch)) continue;
        CSetParam::SetChOutput(ch, false);
        SysParam.SetAnalogCH(ch, OPT_OFF);
        tripped = true;
    }
    if (tripped) {
        SysParam.UpdatedSetting();
        CMessageBox(TXT_MESSAGE, TXT_CHANNEL_LOAD, true, kOverloadBoxMs, "", "");
        return;
    }
    if (key > KEY_REMOTE_CHANGED) return;
    CHelp::UnLock();
    if (key == KEY_STORAGE_HELD || key == KEY_SCREENSHOT) {
        PrScreen();
        return;
    }
    // A filter set by a dialog or list sees the key before the menus do; only RUN_NOT_HANDLED lets
    // it travel on.
    if (FilterKey(MenuRegistry::TopCh(), key) != RUN_NOT_HANDLED) return;
    if (key == KEY_TRIGGER) {
        SysParam.Trigger();
        return;
    }
    if (SysParam.Onkey(key, step) != RUN_NOT_HANDLED) return;
    CHelp::UnLock();
    for (const FunctionKey& f : kFunctionKeys) {
        if (f.key != key) continue;
        if (f.needsModel && !IsMatchModels())
            ShowModelMismatch();
        else
            f.act(*this);
        break;
    }
    // Reached whether or not a table row matched, and also after the model warning.
    SysParam.UpdatedSetting();
}

bool CSG::IsLanIPLock() { return int64_t(clock_tick()) <= LanIPLock.load(); }

void CSG::LockWin(int type, int time) {
    // The mutex is not recursive: code that already holds it, such as TryLockWin, must call
    // LockWinHeld and not this method.
    std::lock_guard<std::mutex> guard(m_lockMutex);
    LockWinHeld(type, time);
}

// The caller must hold m_lockMutex, so that type and deadline change together as seen by the
// housekeeping tick, which clears an expired lock under the same mutex.
void CSG::LockWinHeld(int type, int time) {
    const int64_t now = int64_t(clock_tick());
    const int before = LockType.exchange(type);
    // Each LAN lock or renewal moves this on: taken at 5000, the address editors refuse keys
    // through 65000 and accept them from 65001. Releasing the panel leaves it as it is.
    if (type == LOCK_LAN) LanIPLock = now + kLanEditorLockMs;
    const int64_t previous = LockTimeOut.exchange(now + time);
    // A new lock or another link's shows its icons; a renewal changes nothing shown.
    if (previous < now || before != type) RequestRepaint();
}

void CSG::RequestRepaint() {
    // Only the caller that turns the flag on posts a call. The flag stays on until the repaint is
    // really asked for, so requests made during the wait for the next frame join it.
    if (m_repaintAsked.exchange(true)) return;
    // Only the GUI thread touches the widget.
    QMetaObject::invokeMethod(this, [this] { RunRequestedRepaint(); }, Qt::QueuedConnection);
}

void CSG::RunRequestedRepaint() {
    const int64_t now = int64_t(clock_tick());
    // With the last repaint at 1000 and now at 1010, the timer waits the remaining 6 ms. The test
    // now >= m_requestedRepaintAt matters because the program clock can be restarted: an old,
    // larger stamp then lets the repaint through at once.
    if (m_requestedRepaintAt >= 0 && now >= m_requestedRepaintAt && now - m_requestedRepaintAt < kFrameMs) {
        m_repaintTimer.StartOnce(int(kFrameMs - (now - m_requestedRepaintAt)));
        return;
    }
    m_requestedRepaintAt = now;
    m_repaintAsked = false;
    update();
}

// The answer can be out of date once the mutex is released; a link that means to take the panel
// uses TryLockWin, which tests and locks under one hold.
bool CSG::IsCanLockWin(int type) {
    std::lock_guard<std::mutex> guard(m_lockMutex);
    const int held = LockType.load();
    return held == LOCK_NONE || held == LOCK_CAL || held == type;
}

bool CSG::TryLockWin(int type, int ms) {
    std::lock_guard<std::mutex> guard(m_lockMutex);
    const int held = LockType.load();
    if (held != LOCK_NONE && held != LOCK_CAL && held != type) return false;
    LockWinHeld(type, ms);
    return true;
}

// A new message replaces the current one and its deadline. The housekeeping tick removes it, so it
// can stay up to about half a second longer than ms.
void CSG::SetTopMsg(QString text, int ms) {
    TopMsgTimeOut = int64_t(clock_tick()) + ms;
    TopMsg = text;
    update();
}

void CSG::ShowCurrentMenus() {
    MakeBackground(MenuRegistry::TopCh(), true);
    update();
}

void CSG::InitUIslots(int) { SysParam.InitChsMenu(); }

void CSG::updeteUI_slot() { update(); }

void CSG::printfscreen_slot(QImage* pix) {
    if (!pix) return;
    const PanelColours::AsDrawn asDrawn;
    *pix = grab(QRect(0, 0, width(), height())).toImage();
}

void CSG::SYNC_Opt_slot(int opt, int ch) {
    if (ch != CH1 && ch != CH2) return;
    const CH_Num self = CH_Num(ch);
    const CH_Num other = self == CH1 ? CH2 : CH1;
    // Language and USB mode are carried across the preset. If the preset changed UsbMode, the next
    // housekeeping tick would switch the USB port to the other transport.
    const auto language = HWinfo.Language;
    const auto usbMode = HWinfo.UsbMode;
    PreSetHWI();
    HWinfo.Language = language;
    HWinfo.UsbMode = usbMode;
    SysParam.PreSetMenu();
    CSysParam::SetCh(other, false);
    CSysParam::SetCh(self, true);
    // Options 0 and 4 put both channels on DC; 1 and 5 put the other channel on DC and this one on
    // sine. Any other value leaves the preset waves. This channel is set last in both cases.
    if (opt == 0 || opt == 4) {
        SysParam.SetDC(other);
        SysParam.SetDC(self);
    } else if (opt == 1 || opt == 5) {
        SysParam.SetDC(other);
        SysParam.SetSine(self);
    }
    SysParam.UpdateLED();
}

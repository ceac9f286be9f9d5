/*
 * Keeps the LAN settings in step between three places: the editors on the page, the text fields in
 * HWinfo and the network interface. In manual mode a confirmed editor is stored in HWinfo, applied
 * by a command and then overwritten in HWinfo by what the interface reports. In DHCP mode a worker
 * thread restarts networking and reads the addresses back. The worker hands its results to the
 * page through Post, and m_pending makes Onkey swallow keys from the switch to DHCP until the
 * restart is over.
 */
#include "shell/menus/CLanConfig.h"

#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/fields/CMyLineEdit.h"
#include "Param/items/CParamStr.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "core/record/LanAddress.h"
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/NetIf.h"
#include "remote/pclink/CNetServer.h"
#include "shell/menus/CIPEdit.h"
#include "shell/menus/CMACAddr.h"
#include "shell/window/CSG.h"

#include <QDebug>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

// The order matches m_items and, in manual mode, the positions in the menu, so a selection can be
// used as an Item.
enum Item { IP_TYPE, IP_ADDR, SUBNET_MASK, GATEWAY, MAC, ITEM_COUNT };

constexpr int kWorkerDelayMs = 1000;
constexpr int kGettingIpMs = 100000;
constexpr int kGettingIpEndMs = 200;
constexpr size_t kAddressFieldSize = 16;
constexpr size_t kMacFieldSize = 18;

// The record field of an editor item and its command.
struct LanRow {
    char* field;
    size_t size;
    bool mac;
    CommandRunner::Args command;  // the parsed value is appended
};

// The table is built on the first call and its fields point into HWinfo, so writing through a row
// changes the record itself. The IP_TYPE row has a null field and must not reach StoreText or
// ApplyText.
const LanRow& Row(int item) {
    const std::string eth = NetIf::kInstrumentName;
    static const LanRow rows[ITEM_COUNT] = {
        {nullptr, 0, false, {}},
        {HWinfo.LanIp, kAddressFieldSize, false, {"ifconfig", eth}},
        {HWinfo.LanMask, kAddressFieldSize, false, {"ifconfig", eth, "netmask"}},
        {HWinfo.LanGateway, kAddressFieldSize, false, {"route", "add", "default", "gw"}},
        {HWinfo.LanMac, kMacFieldSize, true, {"ifconfig", eth, "hw", "ether"}},
    };
    return rows[item];
}

// Commands are printed before they run; their results are ignored.
CommandRunner::Args RunPrinted(CommandRunner::Args args) {
    std::printf("%s\n", CommandRunner::LogLine(args).c_str());
    std::fflush(stdout);
    CommandRunner::Run(args);
    return args;
}

// Runs the command of an item with the numbers parsed from text; a text that
// is not in strict form runs nothing. Returns the command run, or empty.
CommandRunner::Args ApplyText(int item, const char* text, size_t size) {
    const LanRow& row = Row(item);
    CommandRunner::Args args = row.command;
    if (row.mac) {
        LanAddress::Mac mac;
        if (!LanAddress::ParseMac(text, size, &mac)) return {};
        args.push_back(LanAddress::MacArg(mac));
    } else {
        LanAddress::Quad quad;
        if (!LanAddress::ParseQuad(text, size, &quad)) return {};
        args.push_back(LanAddress::QuadArg(quad));
    }
    // Done after the parse, so a rejected text leaves the present default route alone; done before
    // the add, so the old route does not stay beside the new one.
    if (item == GATEWAY) CommandRunner::Run({"route", "del", "default"});
    return RunPrinted(args);
}

void StoreText(int item, const QString& text) {
    const LanRow& row = Row(item);
    std::memset(row.field, 0, row.size);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(row.field, bytes.constData(), std::min(size_t(bytes.size()), row.size - 1));
}

}  // namespace

CLanConfig::CLanConfig(CH_Num ch, const _MenuTEXT* text, int* selection)
    : QObject(nullptr), CGroupParam(ch, text, selection), m_thread(new QThread) {
    SetMenuType(MT_DIR);
    m_type = new CParamStr(ch, CLan::MStr(MSTR_INDEX(165)), HWinfo.LanMode, 2, CLan::TStr(TXT_DHCP),
                           CLan::TStr(TXT_MANUAL));
    m_ip = new CIPEdit(ch, CLan::MStr(MSTR_INDEX(166)));
    m_mask = new CIPEdit(ch, CLan::MStr(MSTR_INDEX(167)));
    m_gateway = new CIPEdit(ch, CLan::MStr(MSTR_INDEX(168)));
    m_mac = new CMACAddr(ch, CLan::MStr(MSTR_INDEX(169)));
    m_ip->SetParamStr(QString::fromLatin1(HWinfo.LanIp));
    m_mask->SetParamStr(QString::fromLatin1(HWinfo.LanMask));
    m_gateway->SetParamStr(QString::fromLatin1(HWinfo.LanGateway));
    m_mac->SetParamStr(QString::fromLatin1(HWinfo.LanMac));
    // Keeps hold of all five items, since the menu's own list leaves some of them out in DHCP
    // mode.
    m_items = {m_type, m_ip, m_mask, m_gateway, m_mac};
    UpdateItem();
    if (Manual()) {
        // The order matters: the route to the gateway needs the address and mask to be set first.
        for (int item = IP_ADDR; item <= MAC; ++item) ApplyText(item, Row(item).field, Row(item).size);
        m_mac->SetParamStr(CNetServer::getHardWareAddress());
    } else {
        ShowInterface();
    }
    // Makes slotOfThread run on the worker when started is emitted; otherwise its delay would
    // block the GUI thread. Qt moves only objects without a parent, hence the nullptr given to
    // QObject.
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &CLanConfig::slotOfThread);
    m_thread->start(QThread::InheritPriority);
}

CLanConfig::~CLanConfig() {
    m_thread->quit();
    // Joined on the program clock, whose time moves on while it waits: the
    // worker may be asleep on it.
    while (!m_thread->wait(0)) Clock::SleepMs(1);
    delete m_thread;
}

bool CLanConfig::Manual() const { return HWinfo.LanMode == 1; }

QString CLanConfig::IntToStr(unsigned int address) { return QString::fromStdString(LanAddress::PaddedQuad(address)); }

bool CLanConfig::WaitWorker(int ms) { return m_thread->wait(ulong(ms)); }

void CLanConfig::ShowInterface() {
    unsigned int ip = 0, mask = 0, gateway = 0;
    CNetServer::getIP(&ip);
    CNetServer::getNetMask(&mask);
    CNetServer::getGateway(&gateway);
    m_ip->SetParamStr(IntToStr(ip));
    m_mask->SetParamStr(IntToStr(mask));
    m_gateway->SetParamStr(IntToStr(gateway));
    m_mac->SetParamStr(CNetServer::getHardWareAddress());
}

void CLanConfig::UpdateItem() {
    // The worker reads this copy of the mode after its delay.
    m_dhcp = !Manual();
    // Empties the list but not the items, which are added again below from the member pointers.
    Children().clear();
    Add(m_type, -1);
    if (Manual()) {
        Add(m_ip, -1);
        Add(m_mask, -1);
        Add(m_gateway, -1);
    }
    Add(m_mac, -1);
    // Leaving manual mode shrinks the list from five items to two, so a selection of 3 would point
    // past the end and goes back to 0.
    if (Sel() >= Size()) Sel(0);
    SetLineEdit(pLEParam);
}

void CLanConfig::init() {
    UpdateItem();
    if (CParam* parent = ParentMenu()) parent->init();
    Repaint();
}

void CLanConfig::release() {}

void CLanConfig::Repaint() {
    // The page is drawn by the menu that holds this one, in the main window.
    MenuRegistry::UpdateMainUI();
}

template <typename F>
void CLanConfig::Post(F fn) {
    // Queues fn for the thread that m_gui lives in, so the worker does not touch the menu items
    // itself. Qt drops the call if m_gui is destroyed before it runs.
    QMetaObject::invokeMethod(&m_gui, fn, Qt::QueuedConnection);
}

RUN_INFO CLanConfig::Onkey(KBD_KEY key, int count) {
    if (m_pending) return RUN_OK;
    RUN_INFO result = RUN_NOT_HANDLED;
    CParam* cur = Cur();
    if (key == KEY_F1) {
        Sel(IP_TYPE);
        SetFocusObj(m_type);
        result = m_type->Onkey(key, count);
        // Looks at the mode after m_type has handled the key, so this is the newly chosen one.
        if (!Manual()) {
            m_pending = true;
            m_dhcp = true;
            // Both flags are set before this call because the worker reads them. A finished thread
            // runs again and emits started again; one still in its first delay sees the flags when
            // it wakes.
            m_thread->start(QThread::InheritPriority);
            // The long time keeps the message up during the restart; the worker then shows it
            // again for 200 ms to end it.
            CMessageBox::SetTopMsg(QString::fromUtf8(*CLan::TStr(TXT_GETTING_IP)), kGettingIpMs);
            m_ip->SetParamStr(CIPEdit::kZeroAddress);
            m_mask->SetParamStr(QStringLiteral("255.255.255.000"));
            m_gateway->SetParamStr(CIPEdit::kZeroAddress);
        }
    } else if (key >= KEY_F2 && key <= KEY_F5) {
        // The key code serves as the menu position: F2 is 1. In DHCP mode there are two items, so
        // F2 reaches the MAC editor and F3 to F5 are not handled.
        if (int(key) < Size()) {
            Sel(int(key));
            SetFocusObj(Cur());
            result = Cur()->Onkey(key, count);
        }
    } else if (key >= KEY_0 && key <= KEY_RIGHT) {
        if (cur) result = cur->Onkey(key, count);
    } else if (key == KEY_LEFT) {
        if (cur) result = cur->Onkey(key, count);
        if (result == RUN_NOT_HANDLED && ParentMenu()) {
            ParentMenu()->enter(1);
            SetFocusObj(ParentMenu());
        }
    } else if (key == KEY_OK) {
        if (cur) result = cur->Onkey(key, count);
        // Confined to manual mode, where the selection equals the Item number; in DHCP mode
        // position 1 is the MAC editor, not IP_ADDR.
        if (Manual()) Confirm(Sel());
    } else if (key == KEY_KNOB_UP || key == KEY_KNOB_DOWN) {
        if (cur) result = cur->Onkey(key, count);
        // An editor outside edit mode refuses the knob, and the turn then moves the selection.
        // Adding Size() keeps the sum from going negative: up from 0 with five items gives 4.
        if (result == RUN_NOT_HANDLED && Size() > 0) {
            const int step = key == KEY_KNOB_UP ? -1 : 1;
            Sel((Sel() + step + Size()) % Size());
            SetFocusObj(Cur());
        }
    } else {
        return RUN_NOT_HANDLED;
    }
    UpdateItem();
    Repaint();
    return result;
}

void CLanConfig::Confirm(int item) {
    CommandRunner::Args command;
    if (item >= IP_ADDR && item <= MAC) {
        auto* editor = static_cast<CIPEdit*>(m_items[item]);
        // Stored first, because ApplyText reads the text back from the record field. With the type
        // item selected nothing is stored or applied, and just the read-back below takes place.
        StoreText(item, editor->GetParamStr());
        command = ApplyText(item, Row(item).field, Row(item).size);
        if (item == MAC) m_mac->SetParamStr(CNetServer::getHardWareAddress());
    }
    qDebug().noquote() << "config" << QString::fromStdString(CommandRunner::LogLine(command));
    CommandRunner::Run({"ifconfig", NetIf::kInstrumentName});
    // Leaves the interface's actual values in the record, even where a command had no effect.
    ReadBack();
}

void CLanConfig::ReadBack() {
    unsigned int ip = 0, mask = 0, gateway = 0;
    CNetServer::getIP(&ip);
    CNetServer::getNetMask(&mask);
    CNetServer::getGateway(&gateway);
    StoreText(IP_ADDR, IntToStr(ip));
    StoreText(SUBNET_MASK, IntToStr(mask));
    StoreText(GATEWAY, IntToStr(gateway));
    StoreText(MAC, CNetServer::getHardWareAddress());
}

// Runs on the worker each time the thread starts. At program start m_pending is false, so in DHCP
// mode it just reads the addresses; after F1 it restarts networking first. In manual mode it only
// asks for a repaint.
void CLanConfig::slotOfThread() {
    Clock::SleepMs(kWorkerDelayMs);
    if (m_dhcp) {
        if (m_pending) {
            if (GetLanSate()) {
                qDebug() << "lan isOnline";
                RunPrinted({"/etc/init.d/networking", "restart"});
            } else {
                qDebug() << "lan is not Online";
            }
            Post([this] {
                CMessageBox::SetTopMsg(QString::fromUtf8(*CLan::TStr(TXT_GETTING_IP)), kGettingIpEndMs);
                // Cleared in the posted call, which is queued after the restart command returns,
                // so keys stay blocked until then.
                m_pending = false;
            });
        }
        unsigned int ip = 0, mask = 0, gateway = 0;
        CNetServer::getIP(&ip);
        CNetServer::getNetMask(&mask);
        CNetServer::getGateway(&gateway);
        // The addresses are captured by value, since these locals may be gone when the call runs.
        // Calls queued for the same object run in order, so the repaint below shows the new texts.
        Post([this, ip, mask, gateway] {
            m_ip->SetParamStr(IntToStr(ip));
            m_mask->SetParamStr(IntToStr(mask));
            m_gateway->SetParamStr(IntToStr(gateway));
        });
    }
    Post([this] { Repaint(); });
    // Ends the thread's event loop so that the thread finishes; without this a later start() would
    // do nothing.
    thread()->quit();
}

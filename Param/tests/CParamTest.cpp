// Node base: cell geometry, selection, kinds, the active menu, focus, texts.
#include "ItemFixture.h"
#include "Param/data/CDataDouble.h"
#include "Param/menu/CMenuLock.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamLabel.h"
#include "Param/menu/MenuRegistry.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// A node that counts its init and release calls.
class Node : public CParamLabel {
public:
    // m_sel is pointed at the node's own selection field, so a test can set or read the stored
    // index directly and compare it with what Sel() reports.
    Node(CH_Num ch, MenuTypes type = MT_DIR, int size = 0) : CParamLabel(ch, nullptr, 0), size_(size) {
        SetMenuType(type);
        m_sel = &selection;
    }
    // Notes whether this thread holds the menu lock at the moment of the call. The hook runs last,
    // so a nested OpenSub made from it happens after this init has been counted.
    void init() override {
        ++inits;
        heldInInit = CMenuLock::HeldHere();
        if (onInit) onInit();
    }
    void release() override { ++releases; }
    int Size() override { return size_; }
    // Ignores the index. With no member set the node answers with itself, which is why the focus
    // lands on the menu node when it is opened without a child.
    CParam* GetMember(int) override { return member ? member : this; }

    int selection = 0;
    int inits = 0;
    int releases = 0;
    bool heldInInit = false;
    CParam* member = nullptr;
    std::function<void()> onInit;

private:
    int size_;
};

using NodeBase = ItemTest;

TEST_F(NodeBase, SoftKeyCellRectangles) {
    struct Case {
        int cell;
        CParam::MenuArea area;
        QRect rect;
    };
    // A cell maps to row |cell| % 6, at y = 53 + 71 * row: cell 7 is row 1 at 124, cell -2 is row
    // 2 at 195, and the lower half of cell 11 is row 5 at 408 + 35 = 443.
    const Case cases[] = {
        {7, CParam::AREA_CELL, {679, 124, 120, 71}},
        {-2, CParam::AREA_CELL, {679, 195, 120, 71}},
        {0, CParam::AREA_UPPER, {679, 53, 120, 35}},
        {0, CParam::AREA_LOWER, {679, 88, 120, 35}},
        {5, CParam::AREA_UPPER, {679, 408, 120, 35}},
        {11, CParam::AREA_LOWER, {679, 443, 120, 35}},
    };
    for (const Case& c : cases) EXPECT_EQ(CParam::MenuRect(c.cell, c.area, 50), c.rect) << c.cell << " " << c.area;
    // The last argument is the upper part's share in percent, and both heights are rounded down:
    // 30% of 71 gives 21, and the remaining 70% gives 49, starting at 124 + 21 = 145. The two
    // parts together are one pixel short of the cell.
    EXPECT_EQ(CParam::MenuRect(1, CParam::AREA_UPPER, 30), QRect(679, 124, 120, 21));
    EXPECT_EQ(CParam::MenuRect(1, CParam::AREA_LOWER, 30), QRect(679, 145, 120, 49));
}

TEST_F(NodeBase, SelectionIsNormalisedOnRead) {
    Node n(CH1, MT_DIR, 3);
    // With a size of 3, index 7 is out of range: the read returns 0 and also writes 0 back into
    // the stored selection.
    n.selection = 7;
    EXPECT_EQ(n.Sel(), 0);
    EXPECT_EQ(n.selection, 0);
    n.Sel(2);
    EXPECT_TRUE(n.IsSelectIndex(2));
    // Setting is checked at the upper end only. 5 is ignored and leaves 2 in place, while -4 is
    // stored as given and becomes 0 only when Sel() reads it.
    n.Sel(5);
    EXPECT_EQ(n.selection, 2);
    n.Sel(-4);
    EXPECT_EQ(n.selection, -4);
    EXPECT_EQ(n.Sel(), 0);
    CParamLabel plain(CH1, nullptr, 0);
    EXPECT_EQ(plain.Sel(), 0);
}

TEST_F(NodeBase, KindsByWholeValueAndByBits) {
    struct Case {
        unsigned type;
        bool containsDir, isDir, isTop, doubleLine, isNull;
    };
    // IsDir() compares the whole value, so 0x300 and 0x40000200 contain the 0x200 bit but are not
    // plain directories. The double line is a single bit, 0x400, found in 0x600 as well as in
    // 0x406.
    const Case cases[] = {
        {0x200, true, true, false, false, false},    {0x300, true, false, false, false, false},
        {0x600, true, false, false, true, false},    {0x2200, true, false, false, false, false},
        {0x40000200, true, false, true, false, false}, {0x406, false, false, false, true, false},
        {0x1, false, false, false, false, false},    {0x0, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        Node n(CH1, MenuTypes(MenuType(c.type)));
        EXPECT_EQ(n.IsMenuTypeContain(MT_DIR), c.containsDir) << std::hex << c.type;
        EXPECT_EQ(n.IsDir(), c.isDir) << std::hex << c.type;
        EXPECT_EQ(n.IsTop(), c.isTop) << std::hex << c.type;
        EXPECT_EQ(n.IsDoubleLine(), c.doubleLine) << std::hex << c.type;
        EXPECT_EQ(n.IsNuLL(), c.isNull) << std::hex << c.type;
    }
    Node dirMenu(CH1, MT_DIRMENU);
    EXPECT_TRUE(dirMenu.IsDirMemu());
    EXPECT_TRUE(dirMenu.IsMenu());
    EXPECT_TRUE(Node(CH1, MT_TDF_DIR).IsTDF());
    EXPECT_TRUE(Node(CH1, MT_FLOAT).IsMulFloat());
    EXPECT_TRUE(Node(CH1, MT_RETURN).IsRetrue());
    EXPECT_EQ(CNullButton().GetMenuType(), MenuTypes(MT_NULL));
}

TEST_F(NodeBase, FreshNodes) {
    CParamLabel a(CH2, nullptr, 3);
    EXPECT_EQ(a.CellID(), -1);
    EXPECT_EQ(a.RowID(), -1);
    EXPECT_EQ(a.GetMenuType(), MenuTypes(MT_ITEM));
    // Until it is opened a node is its own parent, so code that climbs parents must not expect a
    // null at the end.
    EXPECT_EQ(a.Parent(), &a);
    EXPECT_FALSE(a.EnSelectedProcess());
    EXPECT_EQ(a.CH(), CH2);
    CParamLabel b;
    EXPECT_EQ(b.CH(), CH_Num(101));
    EXPECT_EQ(b.IntValue(), 0);
    b.SetID(4, -1);
    EXPECT_EQ(b.CellID(), 4);
    EXPECT_EQ(b.RowID(), -1);
    b.SetID(5, 2);
    EXPECT_EQ(b.RowID(), 2);
    // A node without children returns itself for an index instead of null.
    EXPECT_EQ(b[3], &b);
    EXPECT_EQ(b.GetMember(1), &b);
}

TEST_F(NodeBase, OpeningAMenuSwitchesAndRecordsTheWayBack) {
    Node first(CH1), second(CH2);
    CParamLabel child(CH2, nullptr, 0);
    // Gives the second menu a child distinct from itself, so the focus check can tell the selected
    // member from the menu.
    second.member = &child;
    EXPECT_FALSE(first.IsOpenMenu(nullptr));
    EXPECT_TRUE(first.OpenSub(true));
    EXPECT_TRUE(first.IsOpenMenu(nullptr));
    EXPECT_EQ(first.Parent(), nullptr);  // nothing was active
    EXPECT_EQ(HWinfo.TopCh, CH1);

    EXPECT_TRUE(second.OpenSub(true));
    // Switching releases the old menu and stores it as the new one's parent; that link is what the
    // later close follows back.
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(second.Parent(), &first);
    EXPECT_EQ(MenuRegistry::ActiveMenu(), &second);
    EXPECT_EQ(HWinfo.TopCh, CH2);
    EXPECT_EQ(HWinfo.TopAnalogCh, CH2);
    EXPECT_EQ(CParam::ActiveParam, &child);  // the selected member takes the focus
    EXPECT_EQ(second.inits, 1);
    EXPECT_TRUE(second.heldInInit);

    // Closing returns false although it does switch: the parent becomes active again, takes back
    // the top channel and the focus, and gets a second init. The lock is free once the call
    // returns.
    EXPECT_FALSE(second.OpenSub(false));
    EXPECT_EQ(second.releases, 1);
    EXPECT_EQ(MenuRegistry::ActiveMenu(), &first);
    EXPECT_EQ(HWinfo.TopCh, CH1);
    EXPECT_EQ(CParam::ActiveParam, &first);
    EXPECT_EQ(first.inits, 2);
    EXPECT_FALSE(CMenuLock::HeldHere());
}

TEST_F(NodeBase, OpeningTheActiveMenuOnlyInitsIt) {
    Node menu(CH1);
    menu.OpenSub(true);
    // False here means that no switch took place. The menu is initialised again without a release,
    // so init must tolerate repeated calls with no release between them.
    EXPECT_FALSE(menu.OpenSub(true));
    EXPECT_EQ(menu.inits, 2);
    EXPECT_EQ(menu.releases, 0);
}

TEST_F(NodeBase, AFunctionGroupStaysActiveWhenClosed) {
    Node base(CH1), group(CH1, MT_GROUP);
    base.OpenSub(true);
    group.OpenSub(true);
    // Unlike an ordinary menu, a group does not hand over to its parent. It is released and then
    // initialised again in place, hence two inits for one opening and one closing.
    EXPECT_FALSE(group.OpenSub(false));
    EXPECT_EQ(group.releases, 1);
    EXPECT_EQ(MenuRegistry::ActiveMenu(), &group);
    EXPECT_EQ(group.inits, 2);
}

TEST_F(NodeBase, TakingTheMenuLockAgainUnderItIsRefusedNotHung) {
    Node outer(CH1), inner(CH2);
    // Starts as true so that the false expected below proves the hook ran and the nested call was
    // refused.
    bool innerSwitched = true;
    // The hook runs inside outer's OpenSub, with the lock already held by this thread. Waiting for
    // it again would hang, so inner must return before it is initialised or made active.
    outer.onInit = [&] { innerSwitched = inner.OpenSub(true); };
    outer.OpenSub(true);
    EXPECT_FALSE(innerSwitched);
    EXPECT_EQ(MenuRegistry::ActiveMenu(), &outer);
    EXPECT_EQ(inner.inits, 0);
    EXPECT_TRUE(Logged("menu mutex already held by this thread: CParam::OpenSub refused"));
    EXPECT_FALSE(CMenuLock::HeldHere());
    {
        CMenuLock lock("test");
        EXPECT_TRUE(lock.Locked());
        // Forbidden() answers true and logs only while this thread holds the lock; after the scope
        // ends the same question gives false.
        EXPECT_TRUE(CMenuLock::Forbidden("a modal dialog"));
    }
    EXPECT_TRUE(Logged("a modal dialog under the menu mutex refused"));
    EXPECT_FALSE(CMenuLock::Forbidden("a modal dialog"));
    // A successful tryLock takes the mutex, so it has to be given back for whatever uses it next.
    EXPECT_TRUE(mutex.tryLock());  // free again
    mutex.unlock();
}

TEST_F(NodeBase, FocusMoveEndsTheEditOfTheItemLeft) {
    double v = 1;
    CParamDouble value(CH1, nullptr, v, UINT_VOLTAGE, 5, -10, 10, 0.001);
    CParamLabel label(CH1, nullptr, 0);
    value.GetData()->SetActive(true);
    value.SetFocusObj(&value);
    // The call goes through the label, yet it is the value item, which held the focus before,
    // whose edit must be ended.
    label.SetFocusObj(&label);
    EXPECT_FALSE(value.GetData()->IsActive());
    EXPECT_TRUE(label.IsFocus(&label));
    label.SetFocusObj(nullptr);  // a label has no data: the focus just moves
    EXPECT_EQ(CParam::ActiveParam, nullptr);
}

TEST_F(NodeBase, SeparatorFollowsTheSetting) {
    HWinfo.Separator = 0;
    EXPECT_EQ(CParam::Separator(), ',');
    // Only 0 selects the comma; the other values tried, the negative one included, fall back to a
    // space.
    for (int s : {1, 2, -1}) {
        HWinfo.Separator = s;
        EXPECT_EQ(CParam::Separator(), ' ') << s;
    }
}

TEST_F(NodeBase, ShorteningAText) {
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const QString text = "Frequency sweep";
    EXPECT_EQ(CParam::DelStrMid(text, font, fm.horizontalAdvance(text)), text);
    // The character at the middle is replaced by a star: 15 / 2 = 7 is the 'c', giving "Frequen*y
    // sweep". The star's own width is not counted against the limit, so a width that fits the text
    // without the 'c' is enough.
    const QString shorter = QString(text).remove(text.length() / 2, 1);
    const QString once = CParam::DelStrMid(text, font, fm.horizontalAdvance(shorter));
    EXPECT_EQ(once, QString(text).replace(text.length() / 2, 1, '*'));
    const QString much = CParam::DelStrMid(text, font, fm.horizontalAdvance("Frequ"));
    EXPECT_TRUE(much.contains('*'));
    EXPECT_LE(fm.horizontalAdvance(QString(much).remove('*')), fm.horizontalAdvance("Frequ"));
    EXPECT_TRUE(much.startsWith("Fr"));
    EXPECT_TRUE(much.endsWith("ep"));
    EXPECT_EQ(CParam::DelStrMid("abc", font, -5), "*");  // nothing fits: no endless loop
}

TEST_F(NodeBase, ALabelPassesItsKeyOnAndRemembersThePress) {
    for (KBD_KEY key : {KEY_F1, KEY_OK, KEY_5, KEY_NONE}) {
        CParamLabel label(CH1, nullptr, 0);
        EXPECT_EQ(label.Onkey(key, 1), RUN_NOT_HANDLED);
        EXPECT_EQ(label.IntValue(), 1);
    }
    CParamLabel label(CH1, Text(3, "Run"), 0);
    EXPECT_EQ(label.GetParamStr(), "Run");
    EXPECT_EQ(label.GetData(), nullptr);
    double d = 5;
    // GetValue() reports success but leaves the caller's variable untouched, so the 5 survives;
    // SetValue() does store its number.
    EXPECT_EQ(label.GetValue(d), RUN_OK);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(label.SetValue(9), RUN_OK);
    EXPECT_EQ(label.IntValue(), 9);
}

TEST_F(NodeBase, TextsAreReadFromTheSlotsAtEachUse) {
    CParamLabel label(CH1, Text(7, "Freq", "Frequency"), 0);
    EXPECT_STREQ(label.GetName(), "Freq");
    EXPECT_STREQ(label.GetAlias(), "Frequency");
    // Menu texts follow the short ones, three slots per entry with the name first, so entry 7
    // starts 21 slots in. The label keeps the slot's address and not the text, so a language
    // change shows at the next GetName().
    LanMemMap[LanShortCount + 3 * 7] = "Frec";
    EXPECT_STREQ(label.GetName(), "Frec");
    EXPECT_EQ(label.GetpName(), &LanMemMap[LanShortCount + 3 * 7]);
    CParamLabel nameless;
    EXPECT_STREQ(nameless.GetName(), "");
}

}  // namespace

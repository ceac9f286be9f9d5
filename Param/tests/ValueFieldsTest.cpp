// Value fields: binding rules, and a painted soft-key column and value-field
// block whose places and texts are checked (the picture goes to the build
// folder as param_panel.png).
#include "Param/screen/UiFont.h"
#include "ItemFixture.h"
#include "Param/fields/CMyLineEdit.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamDoubleMultiple.h"
#include "Param/items/CParamNum.h"
#include "Param/items/CParamStr.h"
#include "Param/fields/MyLineEdit.h"
#include "Param/screen/RGB.h"
#include "testsupport/TempRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <memory>

namespace {

const char* const kFieldPictures[] = {"ParamNormal.png", "ParamSelected.png", "ParamSelected2.png"};

// The main area: paints the given soft-key column itself, like the main
// window does with the active menu.
class Panel : public QWidget {
public:
    // The font, the size and the black background are fixed because the tests compare pixel
    // positions and treat everything that is not black as ink.
    Panel() {
        setFont(UiFont::Make("DejaVu Sans", 14));
        setFixedSize(800, 480);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
    }
    std::function<void(QWidget*)> paintColumn;

protected:
    void paintEvent(QPaintEvent*) override {
        // The hook is empty until a test sets it, and calling an empty std::function would throw.
        if (paintColumn) paintColumn(this);
    }
};

class ValueFields : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // The pictures are copied into the temporary root before the fields are built, so they are
        // already in place whenever the fields look for them.
        for (const char* name : kFieldPictures) {
            QFile f(QString(WAVEGEN_SOURCE_DIR "/data/home/images/") + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
            root.write(QString("/home/images/") + name, f.readAll());
        }
        panel = std::make_unique<Panel>();
        fields = std::make_unique<CMyLineEdit>(panel.get());
        pLEParam = fields.get();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the global pointer is cleared before its
        // object goes, and the fields go before the panel they were built on.
        pLEParam = nullptr;
        fields.reset();
        panel.reset();
        ItemTest::TearDown();
    }

    TempRoot root;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<CMyLineEdit> fields;
    // Starts at zero, and the low level in the painting test relies on that: d[0][3] is not set
    // there and must show as "0 mV".
    double d[2][6] = {};
};

TEST_F(ValueFields, BindingRules) {
    CParamDouble item(CH1, Text(1, "A"), d[0][0], UINT_VOLTAGE, 5, -10, 10, 0.001);
    // A channel without value fields is refused before the active row is touched, so the row keeps
    // its starting value of -1.
    EXPECT_EQ(fields->SetOwner(CH_COUNTER, 3, &item), 0);
    EXPECT_EQ(fields->ActiveRow(), -1);
    // Rows run from 0 to 5. Row 6 binds nothing and returns 0, yet it is still recorded as the
    // active row.
    EXPECT_EQ(fields->SetOwner(CH1, 6, &item), 0);
    EXPECT_EQ(fields->ActiveRow(), 6);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(fields->SubIsVisible(CH1, r), 0);
    EXPECT_EQ(fields->SetOwner(CH1, 2, nullptr), 0);
    EXPECT_EQ(fields->SubIsVisible(CH1, 2), 0);

    EXPECT_EQ(fields->SetOwner(CH1, 2, &item), 1);
    MyLineEdit* f = fields->Field(CH1, 2);
    EXPECT_EQ(fields->SubIsVisible(CH1, 2), 1);
    // The place follows from channel and row: row 2 lies at y = 100 + 30 * 2 = 160.
    EXPECT_EQ(f->geometry(), QRect(22, 160, 308, 28));
    // Moved away on purpose: if a second binding of the same item laid the field out again, it
    // would jump back to its place.
    f->move(0, 0);
    EXPECT_EQ(fields->SetOwner(CH1, 2, &item), 1);  // already bound and shown: left alone
    EXPECT_EQ(f->pos(), QPoint(0, 0));

    // Three answers are told apart: 1 for shown, 0 for hidden, and -1 for a channel or row that
    // has no field.
    EXPECT_EQ(fields->SubIsVisible(CH_DIGITAL, 0), -1);
    EXPECT_EQ(fields->SubIsVisible(CH1, 6), -1);
    // Returns 1 even for a channel without fields, and must leave the fields of the other channels
    // alone.
    EXPECT_EQ(fields->HideAllLE(CH_DIGITAL), 1);
    EXPECT_EQ(fields->SubIsVisible(CH1, 2), 1);
    fields->HideSub(CH1, 2);
    EXPECT_EQ(fields->SubIsVisible(CH1, 2), 0);
    fields->HideSub(CH1, 9);  // nothing
}

// A directory-like node with n value members, member i on row i mod 6.
class Dir : public CParamLabel {
public:
    Dir(CH_Num ch, int n, double* values) : CParamLabel(ch, nullptr, 0) {
        for (int i = 0; i < n; ++i) {
            items.emplace_back(new CParamDouble(ch, nullptr, values[i], UINT_VOLTAGE, 5, -10, 10, 0.001));
            // Member i gets row i % 6, so with eight members 6 and 7 share rows 0 and 1 with
            // members 0 and 1.
            items.back()->SetID(i, i % 6);
        }
    }
    int Size() override { return int(items.size()); }
    CParam* operator[](int i) override { return items[i].get(); }
    // Held by pointer so that a member keeps its address while the vector grows; the fields and
    // the tests compare these addresses.
    std::vector<std::unique_ptr<CParamDouble>> items;
};

TEST_F(ValueFields, DirectoryPagesBindFromTheLastMemberDown) {
    double v[8] = {};
    Dir dir(CH2, 8, v);
    // The second argument picks the page and the third the active row. From member 0 the page
    // fills rows 0 to 5.
    fields->SetLEDir(&dir, 0, 3);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(fields->Field(CH2, r)->Owner(), dir[r]) << r;
    EXPECT_EQ(fields->ActiveRow(), 3);

    // From member 6 the page holds 6 and 7 on rows 0 and 1. Binding starts at the last member, so
    // these two take the rows before members 1 and 0 get their turn.
    fields->SetLEDir(&dir, 6, 1);
    EXPECT_EQ(fields->Field(CH2, 1)->Owner(), dir[7]);
    EXPECT_EQ(fields->Field(CH2, 0)->Owner(), dir[6]);
    // Members 1 and 0 find their fields shown already; 2-5 take theirs.
    for (int r = 2; r < 6; ++r) EXPECT_EQ(fields->Field(CH2, r)->Owner(), dir[r]) << r;
    EXPECT_EQ(fields->ActiveRow(), 1);
}

TEST_F(ValueFields, OnlyTheTopChannelShowsTheSelectedPicture) {
    CParamDouble a(CH1, Text(1, "A"), d[0][0], UINT_VOLTAGE, 5, -10, 10, 0.001);
    CParamDouble b(CH2, Text(2, "B"), d[1][0], UINT_VOLTAGE, 5, -10, 10, 0.001);
    // Both channels have a field on row 0, the active row, so the row alone cannot decide which
    // one looks selected; HWinfo.TopCh has to.
    fields->SetOwner(CH1, 0, &a);
    fields->SetOwner(CH2, 0, &b);  // active row 0
    HWinfo.TopCh = CH2;
    fields->Show(CH2);
    EXPECT_FALSE(fields->Field(CH1, 0)->IsActiveStyle());
    EXPECT_TRUE(fields->Field(CH2, 0)->IsActiveStyle());
    HWinfo.TopCh = CH1;
    fields->Show(CH1);
    EXPECT_TRUE(fields->Field(CH1, 0)->IsActiveStyle());
    EXPECT_FALSE(fields->Field(CH2, 0)->IsActiveStyle());
}

// Bounding box of the pixels in r that differ from the background.
QRect Ink(const QImage& img, const QRect& r, QRgb background) {
    // A null rectangle united with another gives the other, so the box grows from the first
    // differing pixel and stays null when there is none.
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
}

// Counts exact matches only, so the blended pixels at the edges of antialiased text are left out.
int CountColour(const QImage& img, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) == colour;
    return n;
}

TEST_F(ValueFields, PaintedSoftKeyColumnAndValueFieldBlock) {
    // Source 1 selects the second option, "External", and unit 1 makes the second member of the
    // composite, the low level, the current one.
    int source = 1, unit = 1, order = 16;
    d[0][0] = 1234.5678;
    d[0][1] = 1.0;
    d[0][2] = -0.25;
    d[1][0] = 60e6;
    CParamLabel menu(CH1, Text(10, "Sine"), 0);
    CParamStr src(CH1, Text(11, "Source", "Src"), source, 2, StrMM(Short(20, "Internal"), 1),
                  StrMM(Short(21, "External"), 6));
    CParamDouble freq(CH1, Text(12, "Freq", "Frequency"), d[0][0], UINT_FREQUENCY, 12, 1e-6, 60e6, 1e-6);
    CParamDouble amp(CH1, Text(13, "Ampl", "Amplitude"), d[0][1], UINT_VPP, 5, 0.002, 20, 0.001, true);
    CParamDouble offset(CH1, Text(14, "Offset", "Offset"), d[0][2], UINT_VOLTAGE, 5, -10, 10, 0.001);
    CParamDouble low(CH1, Text(15, "LowLevel", "Low Level"), d[0][3], UINT_VOLTAGE, 5, -10, 10, 0.001);
    CParamDoubleMultiple level(CH1, unit);
    level.Add(&offset, 2);
    level.Add(&low, 2);
    CParamNum harm(CH1, Text(16, "Order", "Order"), order, UINT_NUMBER, 1, 16, 10, 1, 0);
    // Fills the sixth key. It is skipped when the column is painted and gets no field, so cell 5
    // must stay black and row 5 hidden.
    CNullButton blank;
    CParamDouble freq2(CH2, Text(17, "Freq", "Frequency"), d[1][0], UINT_FREQUENCY, 12, 1e-6, 60e6, 1e-6);

    CParam* column[6] = {&src, &freq, &amp, &level, &harm, &blank};
    // Item k takes row k, which places its caption in MenuRect(k) and its value field on row k.
    for (int k = 0; k < 6; ++k) column[k]->SetID(k, k);
    freq2.SetID(0, 0);
    // The lambda holds the menu and the column by reference, so the panel may only be painted
    // while these locals are alive.
    panel->paintColumn = [&](QWidget* w) {
        menu.ShowTitle(w);
        for (CParam* p : column)
            if (!p->IsNuLL()) p->ShowName(w, -1, Qt::white, CParam::AREA_CELL);
    };

    for (int k = 0; k < 5; ++k) fields->SetOwner(CH1, k, column[k]);
    fields->SetOwner(CH2, 0, &freq2);
    // Bound again because the last binding sets the active row: freq2 left it at 0 and this call
    // moves it to 1.
    fields->SetOwner(CH1, 1, &freq);  // the frequency is the current item
    HWinfo.TopCh = CH1;
    freq.GetData()->SetActive(true);
    // Puts the cursor on the digit worth 10 to the power 3. At 1234.5678 Hz, shown in kHz, that is
    // the leading 1, so the span checked below starts at 0 and is one character long.
    freq.GetData()->MoveCurAt(3);
    fields->Show(CH1);

    // Value fields: places, labels and texts.
    struct Expect {
        CH_Num ch;
        int row;
        const char* label;
        const char* text;
    };
    // Twelve digits limit the 60 MHz text: two stand before the point, which leaves ten decimals
    // although a step of 1e-6 Hz would allow twelve. At 1.2345678 kHz the step is the limit, with
    // nine decimals.
    const Expect expect[] = {{CH1, 0, "Src", "External"},      {CH1, 1, "Frequency", "1.234,567,800 kHz"},
                             {CH1, 2, "Amplitude", "1.000 Vpp"}, {CH1, 3, "Low Level", "0 mV"},
                             {CH1, 4, "Order", "16 "},          {CH2, 0, "Frequency", "60.000,000,000,0 MHz"}};
    for (const Expect& e : expect) {
        MyLineEdit* f = fields->Field(e.ch, e.row);
        EXPECT_EQ(f->geometry(), QRect(22 + 336 * e.ch, 100 + 30 * e.row, 308, 28)) << e.text;
        EXPECT_EQ(f->Label().toStdString(), e.label);
        EXPECT_EQ(f->Text().toStdString(), e.text);
        EXPECT_EQ(f->IsActiveStyle(), e.ch == CH1 && e.row == 1) << e.text;
    }
    EXPECT_EQ(fields->Field(CH1, 1)->SpanStart(), 0);
    EXPECT_EQ(fields->Field(CH1, 1)->SpanLength(), 1);
    EXPECT_TRUE(fields->Field(CH1, 5)->isHidden());

    panel->show();
    // RGB32 pixels read back as opaque, so they can be compared directly with qRgb values.
    const QImage img = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    img.save(QCoreApplication::applicationDirPath() + "/param_panel.png");
    const QRgb black = qRgb(0, 0, 0);

    // Soft-key column: the title and each caption inside its box, centred.
    auto centred = [](const QRect& ink, const QRect& box) {
        // A null ink rectangle is not contained in the box, so a caption that was not painted
        // fails here too. Three pixels of slack allow for rounding and uneven glyph edges.
        return box.contains(ink) && std::abs(ink.center().x() - box.center().x()) <= 3;
    };
    const QRect title = Ink(img, SoftKeyColumn::TitleBox, black);
    EXPECT_TRUE(centred(title, SoftKeyColumn::TitleBox)) << title.x() << "," << title.width();
    for (int k : {0, 3}) {  // two-line captions
        for (CParam::MenuArea a : {CParam::AREA_UPPER, CParam::AREA_LOWER}) {
            const QRect box = CParam::MenuRect(k, a, 50);
            const QRect ink = Ink(img, box, black);
            EXPECT_FALSE(ink.isEmpty()) << k << " " << a;
            EXPECT_TRUE(centred(ink, box)) << k << " " << a;
        }
    }
    // The composite dims the member that is not current (the offset above).
    const QRect upper3 = CParam::MenuRect(3, CParam::AREA_UPPER, 50);
    // Full white marks the current member. The upper half must have none of it and the lower half
    // at least some.
    const QRect lower3 = CParam::MenuRect(3, CParam::AREA_LOWER, 50);
    EXPECT_EQ(CountColour(img, upper3, qRgb(255, 255, 255)), 0);
    EXPECT_GT(CountColour(img, lower3, qRgb(255, 255, 255)), 0);
    for (int k : {1, 2, 4}) {  // one-line captions: the whole cell, centred both ways
        const QRect cell = CParam::MenuRect(k, CParam::AREA_CELL, 50);
        const QRect ink = Ink(img, cell, black);
        EXPECT_TRUE(centred(ink, cell)) << k;
        EXPECT_LE(std::abs(ink.center().y() - cell.center().y()), 3) << k;
    }
    EXPECT_TRUE(Ink(img, CParam::MenuRect(5, CParam::AREA_CELL, 50), black).isEmpty());
    EXPECT_TRUE(Ink(img, QRect(679, 480 - 1, 120, 1), black).isEmpty());

    // The cursor digit of the current field sits on a blue box (red on this
    // panel's swapped colours), at the left of its text rectangle.
    const MyLineEdit* f = fields->Field(CH1, 1);
    // textRect is relative to the field while the image covers the whole panel, so it is shifted
    // by the field's position.
    const QRect text = f->textRect().translated(f->pos());
    // Passed through the same RGB::rgb conversion as the panel's colours, so the comparison does
    // not depend on which channels are swapped.
    const QRgb boxColour = QColor(RGB::rgb(Qt::blue)).rgb();
    const QRect blue = [&] {
        QRect b;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                if (img.pixel(x, y) == boxColour) b |= QRect(x, y, 1, 1);
        return b;
    }();
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_LE(blue.left(), text.left() + 1);
    // Less than 20 pixels wide means that a single digit is marked and not the whole number.
    EXPECT_LT(blue.width(), 20);
    // The amplitude field is bound but not current, so it must show no cursor box.
    EXPECT_EQ(CountColour(img, fields->Field(CH1, 2)->geometry(), boxColour), 0);
}

// A menu title keeps clear of its box's frame (a line one pixel in from each
// side): the widest titles are condensed into the room inside it.
TEST_F(ValueFields, MenuTitlesKeepClearOfTheirFrame) {
    struct TitleWidget : QWidget {
        const char* text = "";
        void paintEvent(QPaintEvent*) override {
            // The temporary painter ends with this statement, which frees the widget for
            // DrawTitle; a widget takes only one active painter at a time.
            QPainter(this).fillRect(rect(), Qt::black);
            CParam::DrawTitle(this, text, 19);
        }
    } w;
    w.setFont(UiFont::Make("DejaVu Sans", 14));
    w.resize(800, 480);
    // Two wide titles that need condensing and a short one that fits as it is.
    for (const char* title : {"LAN Config", "IO Setting", "Sine"}) {
        w.text = title;
        const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect ink = Ink(img, SoftKeyColumn::TitleBox, qRgb(0, 0, 0));
        ASSERT_FALSE(ink.isEmpty()) << title;
        // Counted from X, the frame line is at X + 1 and X + 2 stays blank, so ink may start at X
        // + 3. The limit on the right mirrors this.
        EXPECT_GE(ink.left(), SoftKeyColumn::X + 3) << title;
        EXPECT_LE(ink.right(), SoftKeyColumn::X + SoftKeyColumn::Width - 4) << title;
    }
}

}  // namespace

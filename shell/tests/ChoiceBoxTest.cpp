// The box that a soft key's fill picture draws around a choice's value: the
// shipped pictures centre it on the caption's lower half, and every value of
// every choice list and directory menu on a soft key, in each language pack
// and in the font the screen draws it with (the test window's family, and
// "arial" as the program asks for it), stands inside it beside the pop-up
// arrow. The box and the arrow are read from the pictures' pixels.
#include "Param/items/CParamStr.h"
#include "Param/menu/CDirectory.h"
#include "Param/menu/CGroupParam.h"
#include "Param/screen/ChoiceBox.h"
#include "Param/screen/SoftKeyColumn.h"
#include "Param/screen/UiRes.h"
#include "core/state/CSysParam.h"
#include "shell/tests/PanelFixture.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <string>

namespace {

const char* const kLanguages[] = {"English", "ChineseSimplified", "ChineseTraditional", "Korean"};
const QString kImages = WAVEGEN_SOURCE_DIR "/data/home/images/";

QImage Shipped(const char* path) {
    return QImage(kImages + QString(path).section('/', -1)).convertToFormat(QImage::Format_ARGB32);
}

// Kept free between a value and the box's border, beside it.
constexpr int kFrameGap = 3;

// The caption's lower half of soft key 0: rows 88-122.
constexpr int kCaptionTop = 88, kCaptionBottom = 122;

// The box's inside on the screen for soft key 0: the run of the colour at
// the middle of the lower caption, along its row and its column.
QRect BoxInside(const QImage& fill, const QPoint& at) {
    const int cx = fill.width() / 2, cy = (kCaptionTop + kCaptionBottom) / 2 - at.y();
    const QRgb inside = fill.pixel(cx, cy);
    int left = cx, right = cx, top = cy, bottom = cy;
    while (left > 0 && fill.pixel(left - 1, cy) == inside) --left;
    while (right + 1 < fill.width() && fill.pixel(right + 1, cy) == inside) ++right;
    while (top > 0 && fill.pixel(cx, top - 1) == inside) --top;
    while (bottom + 1 < fill.height() && fill.pixel(cx, bottom + 1) == inside) ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(at);
}

// The columns of the arrow's opaque pixels on the screen, soft key 0.
std::pair<int, int> ArrowColumns() {
    const CImgLocation& loc = UiRes[0].img[UI_POPFLAG];
    const QImage arrow = Shipped(loc.image);
    int first = arrow.width(), last = -1;
    for (int x = 0; x < arrow.width(); ++x)
        for (int y = 0; y < arrow.height(); ++y)
            if (qAlpha(arrow.pixel(x, y)) > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    const int x0 = GetImgLocation(loc, 0, 0).x();
    return {x0 + first, x0 + last};
}

// The pixels the value covers, drawn as the soft key draws it.
QRect Ink(const ChoiceBox::Value& v, const QString& text) {
    QImage image(SoftKeyColumn::X + SoftKeyColumn::Width, kCaptionBottom + 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setFont(v.font);
        p.setPen(Qt::white);
        p.drawText(v.rect, Qt::AlignCenter, text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
    return ink;
}

QString Utf8(const char* s) { return QString::fromUtf8(s ? s : ""); }

// One choice list on a soft key: the values it may show.
struct List {
    std::string where;
    CParam* item;
    QStringList values;
};

class Lists {
public:
    void Walk(CParam* node, const std::string& path) {
        if (!node || seen_.contains(node)) return;
        seen_ << node;
        const std::string here = path + "/" + Utf8(node->GetName()).simplified().toStdString();
        if (ChoiceBox::HasBox(*node)) Take(node, here);
        std::vector<CParam*> children;
        if (auto* group = dynamic_cast<CGroupParam*>(node)) children = group->Entries();
        if (dynamic_cast<CDirectory*>(node))
            for (int i = 0; i < node->Size(); ++i) children.push_back((*node)[i]);
        for (CParam* child : children)
            if (child && child != node) Walk(child, here);
    }
    std::vector<List> lists;

private:
    void Take(CParam* item, const std::string& where) {
        List l{where, item, {}};
        // Hidden entries too: a choice shows the code its field names until a pick.
        if (auto* choice = dynamic_cast<CParamStr*>(item))
            for (CMyStr* e : choice->Entries()) l.values << Utf8(e->getstr());
        else
            for (int i = 0; i < item->Size(); ++i) l.values << Utf8((*item)[i]->GetName());
        lists.push_back(l);
    }
    QSet<CParam*> seen_;
};

}  // namespace

class ChoiceBoxTest : public PanelTest {
protected:
    void StartIn(int language) {
        Stop();
        StoreSettings([&](HWinfoRecord& r) { r.Language = language; });
        Start();
        delete ui->pKeyThread;
        ui->pKeyThread = nullptr;
        Settle();
    }
};

TEST_F(ChoiceBoxTest, EveryPagesBoxIsCentredOnTheLowerCaption) {
    const double caption = (kCaptionTop + kCaptionBottom) / 2.0;
    for (int page = 0; page < UiResPageCount; ++page) {
        const CImgLocation& loc = UiRes[page].img[UI_FILL];
        const QRect inside = BoxInside(Shipped(loc.image), GetImgLocation(loc, 0, 0));
        // The border rows are those just outside.
        const double box = (inside.top() - 1 + inside.bottom() + 1) / 2.0;
        EXPECT_LE(std::abs(box - caption), 1.0) << loc.image << ": rows " << inside.top() - 1 << "-"
                                                << inside.bottom() + 1 << " against " << kCaptionTop << "-"
                                                << kCaptionBottom;
        EXPECT_GE(inside.top() - 1, kCaptionTop) << loc.image;
        EXPECT_LE(inside.bottom() + 1, kCaptionBottom) << loc.image;
    }
}

TEST_F(ChoiceBoxTest, EveryValueOfEveryListStandsInsideTheBoxBesideItsArrow) {
    const CImgLocation& fillLoc = UiRes[0].img[UI_FILL];
    const QRect inside = BoxInside(Shipped(fillLoc.image), GetImgLocation(fillLoc, 0, 0));
    const auto arrow = ArrowColumns();
    ASSERT_GT(arrow.second, arrow.first);
    ASSERT_GE(arrow.first, inside.left()) << "the arrow stands in the box";
    for (int lang = 0; lang < 4; ++lang) {
        StartIn(lang);
        Lists walk;
        for (int ch = 0; ch < 2; ++ch)
            for (int slot = SLOT_SINE; slot < GROUP_SLOTS; ++slot) walk.Walk(SysParam[ch][slot], "CH" + std::to_string(ch + 1));
        for (CParam* menu : {SysParam.pCounter, SysParam.pDigital, SysParam.pStorage, SysParam.pUtility, SysParam.pUser})
            walk.Walk(menu, "");
        ASSERT_GT(walk.lists.size(), 40u) << kLanguages[lang];
        for (const List& l : walk.lists) {
            const bool withArrow = ChoiceBox::HasArrow(*l.item);
            const int left = withArrow ? arrow.second + 1 : inside.left() + kFrameGap;
            const int right = inside.right() - kFrameGap;
            for (const QString& text : l.values)
                for (const char* family : {"DejaVu Sans", "arial"}) {
                    const QFont font = UiFont::Make(family, ui->font().pixelSize());
                    const QRect ink = Ink(ChoiceBox::Place(0, text, font, withArrow), text);
                    EXPECT_TRUE(ink.left() >= left && ink.right() <= right)
                        << kLanguages[lang] << " " << family << ": " << l.where << " \"" << text.toStdString()
                        << "\" covers columns " << ink.left() << "-" << ink.right() << ", the box leaves " << left << "-"
                        << right << (withArrow ? " beside its arrow" : "");
                }
        }
    }
}

// The screen draws the values where the layout says: the box's border, the
// gap inside it at both sides and the arrow keep their pixels under the
// longest mode names.
TEST_F(ChoiceBoxTest, TheModeNameLeavesTheBorderAndTheArrowOnTheScreen) {
    const CImgLocation& fillLoc = UiRes[0].img[UI_FILL];
    const QImage fill = Shipped(fillLoc.image);
    const QPoint at = GetImgLocation(fillLoc, 0, 0);
    const QRect inside = BoxInside(fill, at);
    const QRect border = inside.adjusted(-1, -1, 1, 1);
    const QRect free = inside.adjusted(kFrameGap, 0, -kFrameGap, 0);
    const CImgLocation& arrowLoc = UiRes[0].img[UI_POPFLAG];
    const QImage arrow = Shipped(arrowLoc.image);
    const QPoint arrowAt = GetImgLocation(arrowLoc, 0, 0);
    const QRect arrowBox(arrowAt, arrow.size());
    const int modes[][2] = {{WORK_BPSK, MOD_BPSK}, {WORK_QPSK, MOD_QPSK}, {WORK_QAM, MOD_QAM}};
    for (int lang = 0; lang < 4; ++lang)
        for (const auto& mode : modes) {
            Stop();
            StoreSettings([&](HWinfoRecord& r) {
                r.Language = lang;
                r.ChOnBits |= 1;
                r.Ch[0].WorkMode = mode[0];
                r.Ch[0].ModType = mode[1];
            });
            Start();
            delete ui->pKeyThread;
            ui->pKeyThread = nullptr;
            Run(300);
            CParam* key = (*CSysParam::GetTopMenu())[0];
            ASSERT_TRUE(ChoiceBox::HasBox(*key)) << "the type on the first soft key";
            const QImage shot = ui->ScreenImage().convertToFormat(QImage::Format_ARGB32);
            int changed = 0;
            for (int y = border.top(); y <= border.bottom(); ++y)
                for (int x = border.left(); x <= border.right(); ++x)
                    if (!free.contains(x, y) && !arrowBox.contains(x, y))
                        changed += shot.pixel(x, y) != fill.pixel(x - at.x(), y - at.y());
            for (int y = 0; y < arrow.height(); ++y)
                for (int x = 0; x < arrow.width(); ++x)
                    if (qAlpha(arrow.pixel(x, y)) == 255) changed += shot.pixel(arrowAt + QPoint(x, y)) != arrow.pixel(x, y);
            EXPECT_EQ(changed, 0) << kLanguages[lang] << " work mode " << mode[0] << ": \""
                                  << key->GetParamStr().toStdString() << "\"";
        }
}

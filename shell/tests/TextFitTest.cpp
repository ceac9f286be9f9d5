// Every text the screens draw into a box of fixed size fits it, in each of
// the four language packs and in the font the screen draws it with: menu
// titles, soft-key captions and choice labels, value-field labels and
// values, the channel tab's state texts, the counter and digital panels'
// strip cells and one-line columns, and the harmonic chart's order labels.
// A failure names the language, the slot and the box.
#include "Param/menu/CDirectory.h"
#include "Param/items/CParamStr.h"
#include "Param/fields/MyLineEdit.h"
#include "Param/screen/SoftKeyColumn.h"
#include "Param/screen/UiFont.h"
#include "Param/screen/UiRes.h"
#include "functions/PanelLayout.h"
#include "core/state/CSysParam.h"
#include "functions/channel/CChCongfig.h"
#include "functions/counter/CCounter.h"
#include "functions/digital/CDigital.h"
#include "functions/user/CUser.h"
#include "functions/user/CUserSetDir.h"
#include "shell/window/ScreenLayout.h"
#include "shell/tests/PanelFixture.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <map>
#include <string>

namespace {

const char* const kLanguages[] = {"English", "ChineseSimplified", "ChineseTraditional", "Korean"};

// One text in one box.
struct Slot {
    std::string what;  // the slot
    QString text;
    QFont font;
    int box;  // width in pixels
    std::string boxName;
    bool condensed = false;  // the screen condenses a text that is too wide
};

int Width(const Slot& s) {
    const QFont font = s.condensed ? UiFont::Fitted(s.font, s.text, s.box) : s.font;
    int w = 0;
    for (const QString& line : s.text.split('\n')) w = std::max(w, QFontMetrics(font).horizontalAdvance(line));
    return w;
}

constexpr int kFrameGap = 3;  // kept free between a text and its box's frame
constexpr int kFieldValueLeft = 100;  // where a value field's text starts
constexpr int kFieldPoints = 18;
constexpr int kTitlePoints = 19, kUserTitlePoints = 18, kTitleWeight = 87;
constexpr int kPanelPoints = 12;
constexpr int kHarmonicStep = 7;  // between the chart's order labels

QString Utf8(const char* s) { return QString::fromUtf8(s ? s : ""); }

const QString kPictureDir = WAVEGEN_SOURCE_DIR "/data/home/images/";

// The columns inside a shipped picture's frame along a row: the run of the
// colour at the middle of the row.
std::pair<int, int> InsideColumns(const QImage& picture, int y) {
    const QRgb inside = picture.pixel(picture.width() / 2, y);
    int left = picture.width() / 2, right = left;
    while (left > 0 && picture.pixel(left - 1, y) == inside) --left;
    while (right + 1 < picture.width() && picture.pixel(right + 1, y) == inside) ++right;
    return {left, right};
}

// A caption's room: inside the frame of the highlighted button, whose frame
// is the widest, less the gap on both sides.
int CaptionRoom() {
    const QImage button(kPictureDir + "Ch1ButtonActive.png");
    const auto inside = InsideColumns(button, button.height() / 2);
    return inside.second - inside.first + 1 - 2 * kFrameGap;
}

class Collector {
public:
    Collector(const QFont& window, int fieldWidth) : window_(window), fieldWidth_(fieldWidth) {}

    void Menu(CParam* node, const std::string& path) {
        if (!node || seen_.contains(node)) return;
        seen_ << node;
        const std::string here = path + "/" + Utf8(node->GetName()).simplified().toStdString();
        // A directory's soft key opens it as the active menu, whose title is drawn;
        // the members of a pop-up directory are listed, not opened.
        if (dynamic_cast<CDirectory*>(node) && node->Size() > 0) {
            if ((node->GetMenuType() & MT_DIR) && node->GetMenuType() != MT_DIRMENU) Title(node, here);
            for (int i = 0; i < node->Size(); ++i) {
                CParam* child = (*node)[i];
                if (!child || child == node) continue;
                Caption(child, here);
                Menu(child, here);
            }
            return;
        }
        Field(node, here);
    }

    void Add(Slot s) { rows.push_back(std::move(s)); }

    std::vector<Slot> rows;

private:
    void Title(CParam* node, const std::string& at) {
        QString text = Utf8(node->GetName());
        int points = kTitlePoints;
        if (dynamic_cast<CChCongfig*>(node) || dynamic_cast<CUserSetDir*>(node)) text = Utf8(node->GetAlias());
        if (dynamic_cast<CUser*>(node)) {
            text = Utf8(node->GetAlias());
            points = kUserTitlePoints;
        }
        Add({at + " title", text, UiFont::Sized(window_, points, kTitleWeight), SoftKeyColumn::TitleRoom, "title box", true});
    }
    // In the font the soft key draws it with.
    void Caption(CParam* item, const std::string& at) {
        const int room = CaptionRoom();
        const QString name = Utf8(item->GetName());
        Add({at + " soft key", name, CParam::CaptionFont(window_, name), room, "soft-key cell"});
        if (auto* choice = dynamic_cast<CParamStr*>(item))
            for (CMyStr* e : choice->Entries()) {
                const QString value = Utf8(e->getstr());
                if (!e->ishide()) Add({at + " choice " + name.simplified().toStdString(), value,
                                       CParam::CaptionFont(window_, value), room, "soft-key lower half"});
            }
    }
    void Field(CParam* item, const std::string& at) {
        const QFont font = UiFont::Sized(window_, kFieldPoints);
        if (*item->GetAlias())
            Add({at + " field label", Utf8(item->GetAlias()), font,
                 kFieldValueLeft - MyLineEdit::kLabelLeft - MyLineEdit::kLabelGap, "value-field label", true});
        if (auto* choice = dynamic_cast<CParamStr*>(item))
            for (CMyStr* e : choice->Entries())
                if (!e->ishide())
                    Add({at + " field value", Utf8(e->getstr()), font, fieldWidth_ - kFieldValueLeft, "value field"});
    }

    QFont window_;
    int fieldWidth_;
    QSet<CParam*> seen_;
};

}  // namespace

class TextFitTest : public PanelTest {
protected:
    void StartIn(int language, const std::function<void(HWinfoRecord&)>& more = {}) {
        Stop();
        StoreSettings([&](HWinfoRecord& r) {
            r.Language = language;
            if (more) more(r);
        });
        Start();
        delete ui->pKeyThread;
        ui->pKeyThread = nullptr;
        Settle();
    }
    static void ExpectFit(const std::vector<Slot>& rows, const char* language) {
        for (const Slot& s : rows)
            EXPECT_LE(Width(s), s.box) << language << ": " << s.what << " \"" << s.text.toStdString() << "\" is "
                                       << Width(s) << " px in the " << s.boxName << " of " << s.box << " px";
    }
};

// The LAN menu in manual mode, which lists all its editors.
TEST_F(TextFitTest, MenuTitlesCaptionsChoicesAndFieldLabelsFitTheirBoxes) {
    const int fieldWidth = QImage(kPictureDir + "ParamNormal.png").width();
    ASSERT_GT(fieldWidth, 0);
    ASSERT_GT(CaptionRoom(), 90);
    for (int lang = 0; lang < 4; ++lang) {
        StartIn(lang, [](HWinfoRecord& r) { r.LanMode = 1; });
        // The test window's family, and "arial" as the program asks for it.
        for (const char* family : {"DejaVu Sans", "arial"}) {
            Collector c(UiFont::Make(family, ui->font().pixelSize()), fieldWidth);
            for (int ch = 0; ch < 2; ++ch)
                for (int slot = SLOT_SINE; slot < GROUP_SLOTS; ++slot)
                    c.Menu(SysParam[ch][slot], "CH" + std::to_string(ch + 1));
            c.Menu(SysParam.pCounter, "");
            c.Menu(SysParam.pDigital, "");
            c.Menu(SysParam.pStorage, "");
            c.Menu(SysParam.pUtility, "");
            c.Menu(SysParam.pUser, "");
            ASSERT_GT(c.rows.size(), 200u);
            ExpectFit(c.rows, (std::string(kLanguages[lang]) + " " + family).c_str());
        }
    }
}

// The tab's texts are the same in every language.
TEST_F(TextFitTest, ChannelTabTextsFitTheirBoxes) {
    const QFont font = UiFont::Sized(ui->font(), kPanelPoints, kTitleWeight);
    std::vector<Slot> rows;
    const int modes[] = {WORK_CONTINUOUS, WORK_AM, WORK_SWEEP, WORK_BURST};
    for (int wave = WAVE_SINE; wave <= WAVE_DC; ++wave)
        for (int mode : modes)
            for (int load : {50, 1000}) {
                HWinfo.Ch[0].BaseWave = wave;
                HWinfo.Ch[0].WorkMode = mode;
                HWinfo.Ch[0].Load = load;
                for (const PanelText& t : ChannelPanelTexts(CH1))
                    if (!t.box.isEmpty())
                        rows.push_back({"tab text", t.text, font, t.box.width(),
                                         QString("box (%1, %2, %3, %4)").arg(t.box.x()).arg(t.box.y()).arg(t.box.width())
                                             .arg(t.box.height()).toStdString()});
            }
    ASSERT_FALSE(rows.empty());
    ExpectFit(rows, "every language");
}

// The full layout's strip cells and the small layout's three columns.
TEST_F(TextFitTest, CounterAndDigitalPanelTextsFitTheirCellsAndColumns) {
    constexpr int kColumns[] = {90, 340, 520};
    for (int lang = 0; lang < 4; ++lang) {
        for (int type = 0; type < 4; ++type) {
            StartIn(lang, [&](HWinfoRecord& r) { r.DigitalType = type; });
            std::vector<Slot> rows;
            ui->OnKey(KEY_DIGITAL);
            Run(200);
            CDigital* digital = static_cast<CDigital*>(SysParam.pDigital);
            const QFont thin = UiFont::Sized(ui->font(), kPanelPoints, 25);
            for (const CDigital::StripCell& cell : digital->StripCells()) {
                CParam* item = (*digital)[cell.pos];
                const std::string what = "digital type " + std::to_string(type) + " cell " + Utf8(item->GetName()).simplified().toStdString();
                if (auto* choice = dynamic_cast<CParamStr*>(item))
                    for (CMyStr* e : choice->Entries())
                        rows.push_back({what, Utf8(e->getstr()), thin, cell.cell.width() - 2, "strip cell"});
                else
                    rows.push_back({what, item->GetParamStr(), thin, cell.cell.width() - 2, "strip cell"});
            }
            if (type == 0) {
                ui->OnKey(KEY_COUNTER);
                Run(200);
                CCounter* counter = static_cast<CCounter*>(SysParam.pCounter);
                const QFont bold = UiFont::Sized(ui->font(), kPanelPoints, kTitleWeight);
                const QVector<QRect> cells = counter->StripCells();
                for (int i = 0; i < cells.size(); ++i) {
                    CParam* item = (*counter)[i];
                    const std::string what = "counter cell " + Utf8(item->GetName()).simplified().toStdString();
                    if (auto* choice = dynamic_cast<CParamStr*>(item))
                        for (CMyStr* e : choice->Entries())
                            rows.push_back({what, " " + Utf8(e->getstr()) + " ", bold, cells[i].width() - 2, "strip cell"});
                    else
                        rows.push_back({what, item->GetParamStr(), bold, cells[i].width() - 2, "strip cell"});
                }
                // The small layouts' columns, with the longest values they show.
                ui->OnKey(KEY_SINE);
                Run(200);
                const QFont column = UiFont::Sized(ui->font(), kPanelPoints, 50);
                const QString texts[] = {Utf8(*CLan::TStr(LAN_INDEX(69))) + ": 199.999999MHz",
                                         Utf8(*CLan::TStr(LAN_INDEX(70))) + ": 999.999999ms",
                                         Utf8(*CLan::TStr(LAN_INDEX(71))) + ": 99.999%"};
                const int widths[] = {kColumns[1] - kColumns[0], kColumns[2] - kColumns[1], counter->width() - kColumns[2]};
                for (int k = 0; k < 3; ++k)
                    rows.push_back({"counter small column " + std::to_string(k + 1), texts[k], column, widths[k] - 4,
                                     "column"});
            }
            ExpectFit(rows, kLanguages[lang]);
        }
    }
}

// The fifteen labels 1 to F stand 7 pixels apart: the ink of one may at
// most touch the next one's (12-pixel glyphs are about 7 pixels wide).
TEST_F(TextFitTest, HarmonicOrderLabelsDoNotOverlap) {
    const QFontMetrics m(UiFont::Sized(ui->font(), kPanelPoints, 25));
    const QString labels = "123456789ABCDEF";
    for (int k = 0; k + 1 < labels.size(); ++k) {
        const QRect ink = m.tightBoundingRect(labels.mid(k, 1));
        const QRect next = m.tightBoundingRect(labels.mid(k + 1, 1)).translated(kHarmonicStep, 0);
        EXPECT_LE(ink.right(), next.left()) << labels[k].toLatin1() << " touches " << labels[k + 1].toLatin1();
    }
}

// The counter's and the digital panel's names stand clear of the coloured
// bar at their strip's left, read from the shipped pictures, and in line
// with the English names, in both forms and whatever face draws the glyphs:
// the test window's family, or "arial" as the program asks for it, whose
// fallback for Korean draws a space narrower than the Latin face does.
TEST_F(TextFitTest, PanelNamesStandClearOfTheirColouredBarAndInLine) {
    constexpr CH_Num kPanels[] = {CH_COUNTER, CH_DIGITAL};
    std::map<std::string, int> english;  // ink's first column by family, panel and form
    for (int lang = 0; lang < 4; ++lang) {
        StartIn(lang);
        for (const char* family : {"DejaVu Sans", "arial"})
            for (CH_Num panel : kPanels)
                for (bool full : {true, false}) {
                    const CImgLocation& tab = UiRes[panel].img[UI_TAB];
                    const QImage picture =
                        QImage(kPictureDir + QString(full ? tab.image : tab.image2).section('/', -1)).convertToFormat(QImage::Format_ARGB32);
                    ASSERT_FALSE(picture.isNull());
                    const QRect title = full ? QRect(0, 0, picture.width(), PanelLayout::kTitleHeight) : picture.rect();
                    const QRect box = PanelLayout::NameBox(title, full);
                    // The bar ends where the strip's colour left of the name begins.
                    const int y = title.center().y();
                    int bar = box.left();
                    while (bar > 0 && picture.pixel(bar - 1, y) == picture.pixel(box.left(), y)) --bar;
                    const QString name = Utf8((panel == CH_COUNTER ? SysParam.pCounter : SysParam.pDigital)->GetName());
                    QImage ink(picture.size(), QImage::Format_ARGB32);
                    ink.fill(Qt::transparent);
                    {
                        QPainter p(&ink);
                        p.setFont(PanelLayout::NameFont(UiFont::Make(family, 14), full));
                        p.setPen(Qt::white);
                        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, name);
                    }
                    int first = ink.width();
                    for (int x = 0; x < ink.width() && first == ink.width(); ++x)
                        for (int yy = 0; yy < ink.height(); ++yy)
                            if (qAlpha(ink.pixel(x, yy)) > 0) {
                                first = x;
                                break;
                            }
                    const std::string what = std::string(kLanguages[lang]) + " " + family + " \"" + name.toStdString() +
                                             "\" " + (full ? "full" : "small");
                    EXPECT_GE(first - bar, kFrameGap) << what << ": ink from column " << first << ", bar to " << bar - 1;
                    const std::string key = std::string(family) + std::to_string(panel) + (full ? "f" : "s");
                    if (lang == 0) english[key] = first;
                    EXPECT_LE(std::abs(first - english[key]), 1) << what << ": from column " << first << ", English from "
                                                                 << english[key];
                }
    }
}

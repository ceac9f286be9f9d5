// The four tables on the offscreen platform with the system's fonts: no text
// falls back to a missing glyph, the translated names fit their soft keys and
// the aliases their value fields, and one picture per language is written for
// a person to look at (build folder, artefacts/).
#include "LangTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <gtest/gtest.h>

using namespace LangTables;

namespace {

// The main window's font; value fields and soft keys draw with it.
QFont PanelFont() { return QFont("arial", 14); }

constexpr int SoftKeyWidth = 120;       // one soft-key cell
constexpr int SoftKeyMargin = 2;        // kept free on each side of a caption
constexpr int SoftKeyLines = 2;
constexpr int FieldLabelWidth = 95;     // label box of a value field, up to where the value starts
constexpr int NameRoom = SoftKeyWidth - 2 * SoftKeyMargin;

std::vector<Language> AllLanguages() {
    std::vector<Language> all{English()};
    all.insert(all.end(), Translations().begin(), Translations().end());
    return all;
}

// Characters that the laid-out text draws with glyph 0 (the empty box), after
// Qt's font fallback has had its go.
QString Boxed(const QString& line, const QFont& font) {
    QTextLayout layout(line, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString boxed;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QVector<quint32> glyphs = run.glyphIndexes();
        if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) boxed += run.rawFont().familyName() + " ";
    }
    if (boxed.isEmpty()) return boxed;
    // Name the characters: none of the fonts that drew the line has them.
    for (uint c : line.toUcs4()) {
        bool covered = false;
        for (const QGlyphRun& run : layout.glyphRuns()) covered = covered || run.rawFont().supportsCharacter(c);
        if (!covered) boxed += QString::fromUcs4(&c, 1) + QString(" U+%1 ").arg(c, 4, 16, QChar('0'));
    }
    return boxed;
}

int Width(const QString& s) { return QFontMetrics(PanelFont()).horizontalAdvance(s); }

QString Text(const std::vector<QByteArray>& t, int slot) { return QString::fromUtf8(t[slot]); }

}  // namespace

TEST(TranslationRender, EveryCharacterOfEveryTableHasAGlyph) {
    for (const Language& lang : AllLanguages()) {
        const std::vector<QByteArray> t = Texts(lang);
        for (int slot = 0; slot < SlotCount; ++slot)
            for (const QString& line : Text(t, slot).split(QRegExp("[\n\t]"), Qt::SkipEmptyParts))
                EXPECT_EQ(Boxed(line, PanelFont()), "") << lang.name << " slot " << slot << ": " << line.toStdString();
    }
}

// Only the slots a translation owns: the kept ones are the English table's.
TEST(TranslationRender, TranslatedNamesFitTheirSoftKeysAndAliasesTheirValueFields) {
    const std::vector<QByteArray> english = Texts(English());
    for (const Language& lang : Translations()) {
        const std::vector<QByteArray> t = Texts(lang);
        auto owned = [&](int slot) { return KindOf(lang, english, slot) == Kind::Translated; };
        for (int i = 0; i < MenuCount; ++i) {
            const int name = MenuSlot(i, Field::Name), alias = MenuSlot(i, Field::Alias);
            if (owned(name)) {
                const QStringList lines = Text(t, name).split('\n');
                EXPECT_LE(lines.size(), SoftKeyLines) << lang.name << " name " << i;
                for (const QString& l : lines)
                    EXPECT_LE(Width(l), NameRoom) << lang.name << " name " << i << ": " << l.toStdString();
            }
            if (owned(alias)) {
                EXPECT_LE(Width(Text(t, alias)), FieldLabelWidth) << lang.name << " alias " << i << ": "
                                                                  << Text(t, alias).toStdString();
            }
        }
        // Choice labels stand in the lower half of a soft key, on one line.
        for (int slot = 1; slot <= 134; ++slot)
            if (owned(slot) && (slot <= 95 || slot >= 107)) {
                EXPECT_LE(Width(Text(t, slot)), NameRoom) << lang.name << " short " << slot << ": "
                                                          << Text(t, slot).toStdString();
            }
    }
}

namespace {

void DrawCell(QPainter& p, const QRect& r, const QString& upper, const QString& lower) {
    p.setPen(QColor(90, 90, 110));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    if (lower.isEmpty()) {
        p.drawText(r, Qt::AlignCenter, upper);
        return;
    }
    p.drawText(QRect(r.x(), r.y(), r.width(), 35), Qt::AlignCenter, upper);
    p.setPen(QColor(255, 210, 60));
    p.drawText(QRect(r.x(), r.y() + 35, r.width(), 36), Qt::AlignCenter, lower);
}

// Menu texts of the pictured soft keys, with the short text of their value.
const std::pair<int, int> SampleKeys[] = {{110, 5}, {111, 0}, {112, 42}, {113, 0}, {114, 28}, {49, 0}};
const int SamplePrompts[] = {103, 136, 149};

// The widest names or aliases of a table, among those it does not share with
// English (all of them for English), so that the picture shows the tightest fits.
std::vector<int> Widest(const std::vector<QByteArray>& t, const std::vector<QByteArray>& english, Field field,
                        int count) {
    auto width = [&](int i) {
        int w = 0;
        for (const QString& l : Text(t, MenuSlot(i, field)).split('\n')) w = std::max(w, Width(l));
        return w;
    };
    std::vector<int> order;
    for (int i = 1; i < MenuCount; ++i) {
        const int slot = MenuSlot(i, field);
        if (!t[slot].isEmpty() && (t == english || t[slot] != english[slot])) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return width(a) > width(b); });
    order.resize(std::min<size_t>(order.size(), count));
    return order;
}

QImage Sample(const std::vector<QByteArray>& t, const std::vector<QByteArray>& english) {
    QImage img(800, 480, QImage::Format_RGB32);
    img.fill(QColor(16, 18, 28));
    QPainter p(&img);
    p.setFont(PanelFont());
    // Soft-key column as on the panel, and a column of the widest names.
    for (int k = 0; k < 6; ++k) {
        const auto [menu, value] = SampleKeys[k];
        DrawCell(p, QRect(679, 53 + 71 * k, 120, 71), Text(t, MenuSlot(menu, Field::Name)),
                 value ? Text(t, value) : QString());
    }
    const std::vector<int> names = Widest(t, english, Field::Name, 6);
    for (size_t k = 0; k < names.size(); ++k)
        DrawCell(p, QRect(552, 53 + 71 * int(k), 120, 71), Text(t, MenuSlot(names[k], Field::Name)), QString());
    // Value fields: alias in its label box, then a value.
    const std::vector<int> aliases = Widest(t, english, Field::Alias, 10);
    for (int r = 0; r < int(aliases.size()); ++r) {
        const QRect row(8, 8 + 30 * r, 320, 28);
        p.setPen(QColor(60, 70, 100));
        p.drawRect(row.adjusted(0, 0, -1, -1));
        p.drawLine(row.x() + 100, row.top(), row.x() + 100, row.bottom());
        p.setPen(Qt::white);
        p.drawText(QRect(row.x() + 5, row.y(), 100, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   Text(t, MenuSlot(aliases[r], Field::Alias)));
        p.drawText(QRect(row.x() + 104, row.y(), 210, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   "1.000,000 kHz");
    }
    // Prompts and one help text, wrapped as the message box and help panel do.
    int y = 312;
    for (int slot : SamplePrompts) {
        const QRect box(8, y, 530, 54);
        p.setPen(QColor(60, 70, 100));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(Qt::white);
        p.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap, Text(t, slot));
        y += 56;
    }
    p.setPen(QColor(170, 200, 255));
    p.drawText(QRect(340, 8, 200, 300), Qt::TextWordWrap,
               Text(t, MenuSlot(5, Field::Name)) + "\n" + Text(t, MenuSlot(5, Field::Help)));
    return img;
}

}  // namespace

TEST(TranslationRender, OnePicturePerLanguageForAPersonToLookAt) {
    const QString dir = QCoreApplication::applicationDirPath() + "/artefacts";
    ASSERT_TRUE(QDir().mkpath(dir));
    const std::vector<QByteArray> english = Texts(English());
    for (const Language& lang : AllLanguages()) {
        const QString file = dir + "/lang-" + lang.name + ".png";
        QFile::remove(file);
        EXPECT_TRUE(Sample(Texts(lang), english).save(file)) << file.toStdString();
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
}

/*
 * Turns a built-in table into one text per store slot. Read registers the resource, splits the
 * file into lines and passes each through ParseRow, which checks the slot number and has Unescape
 * decode the text. Faulty rows are logged and reading goes on, so the caller gets what could be
 * parsed along with a false result.
 */
#include "Param/texts/LangTable.h"

#include "Param/texts/CLan.h"

#include <QDebug>
#include <QFile>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitLangResourceOnce() {
    static const bool done = [] {
        Q_INIT_RESOURCE(lang);
        return true;
    }();
    (void)done;
}

namespace LangTable {

const BuiltIn English{":/lang/English.txt", "/home/Language/English.lpk"};
const BuiltIn ChineseSimplified{":/lang/ChineseSimplified.txt", "/home/Language/简体中文.lpk"};
const BuiltIn ChineseTraditional{":/lang/ChineseTraditional.txt", "/home/Language/繁體中文.lpk"};
const BuiltIn Korean{":/lang/Korean.txt", "/home/Language/한국어.lpk"};

void InitResource() { InitLangResourceOnce(); }

namespace {

// Tabs and line breaks must be written as escapes; a raw tab, CR or NUL, an unknown escape or a
// lone backslash at the end fails the row. On false, text may hold a decoded part.
bool Unescape(const QByteArray& raw, QByteArray& text) {
    text.clear();
    for (int i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r' || c == '\0' || c == '\t') return false;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == raw.size()) return false;
        switch (raw[i]) {
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case '\\': text += '\\'; break;
        default: return false;
        }
    }
    return true;
}

// "<slot>\t<text>" with the slot in range; false for anything else.
bool ParseRow(const QByteArray& line, int& slot, QByteArray& text) {
    const int tab = line.indexOf('\t');
    if (tab <= 0) return false;
    bool ok = false;
    slot = line.left(tab).toInt(&ok);
    if (!ok || slot < 0 || slot >= LanMapCount) return false;
    return Unescape(line.mid(tab + 1), text);
}

}  // namespace

bool Read(const QString& file, std::vector<QByteArray>& texts) {
    InitResource();
    // Sized before the open, so callers can index every slot even after a failure.
    texts.assign(LanMapCount, QByteArray());
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        qDebug() << "Cannot read the language table" << file;
        return false;
    }
    bool wellFormed = true;
    int next = 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray& line = lines[n];
        if (line.startsWith('#') || (line.isEmpty() && n == lines.size() - 1)) continue;
        int slot = -1;
        QByteArray text;
        const bool parsed = ParseRow(line, slot, text);
        // A parsed row out of order is still stored. If row 5 is missing, row 6 is reported, fills
        // slot 6 and moves next to 7; a repeated slot keeps its later text.
        if (!parsed || slot != next) {
            qDebug() << "Language table" << file << "line" << n + 1 << "is not the row of slot" << next;
            wellFormed = false;
            if (!parsed) continue;
        }
        texts[slot] = text;
        next = slot + 1;
    }
    if (next != LanMapCount) {
        qDebug() << "Language table" << file << "ends before slot" << next;
        wellFormed = false;
    }
    return wellFormed;
}

}  // namespace LangTable

/*
 * Reads and writes calibration as bracketed text, and reads the limits of a model from a second
 * text file. Loading narrows step by step from a section to a channel block to a range entry:
 * ParseField cuts out a piece, the next step searches only inside it, and a position handed from
 * call to call moves past what was used. Parsed values go straight into the CChCharacter objects,
 * whose setters decide what they accept. A tag reader that fails leaves its position where it was,
 * so the caller can try another tag from the same place; the loops also end this way.
 */
#include "core/cal/CCalFile.h"

#include "core/cal/CChCharacter.h"
#include "core/record/SerialNumber.h"
#include "platform/seams/Root.h"

#include <QFile>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

const char kCrLf[] = "\r\n";

bool FiniteNumber(const QString& field, double& value) {
    bool ok = false;
    const double v = field.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

QByteArray Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
QByteArray Format(const char* format, ...) {
    // One formatted piece holds at most 127 characters; vsnprintf cuts a longer one and still
    // terminates it.
    char buf[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return QByteArray(buf);
}

}  // namespace

// In "[ATT:25][A:1.0]" with start "[ATT:" and end "]", the start is at 0, the body at 5 and the
// end at 7, so "25" is returned and next becomes 8, the '[' of the next tag.
QString CCalFile::ParseField(const QString& text, const QString& start, const QString& end, int from, int& next) {
    if (text.isEmpty() || from < 0) return QString();
    const int s = text.indexOf(start, from);
    if (s < 0) return QString();
    const int body = s + start.size();
    const int e = text.indexOf(end, body);
    if (e < 0) return QString();
    next = e + end.size();
    return text.mid(body, e - body);
}

bool CCalFile::ParseFieldValue(const QString& text, const QString& start, const QString& end, double& value) {
    int next = 0;
    const QString field = ParseField(text, start, end, 0, next);
    return !field.isEmpty() && FiniteNumber(field, value);
}

QString CCalFile::GetSN(const QString& text, int& next) { return ParseField(text, "[SN:", "]", 0, next); }

QString CCalFile::GetDataRang(const QString& text, QString& type, int from, int& next) {
    // The name is read with a position of its own, because next may move only once the whole
    // section up to "[T:END]" is found. Another name gives an empty section, which ends the
    // caller's loop.
    int n = from;
    type = ParseField(text, "[T:", "]", from, n);
    if (type == "DC") return ParseField(text, "[T:DC]", "[T:END]", from, next);
    if (type == "AC") return ParseField(text, "[T:AC]", "[T:END]", from, next);
    return QString();
}

QString CCalFile::GetDataCH(const QString& text, int& ch, int from, int& next) {
    int n = from;
    const QString which = ParseField(text, "[CH:", "]", from, n);
    if (which == "0") {
        ch = 0;
        return ParseField(text, "[CH:0]", "[CH:END]", from, next);
    }
    if (which == "1") {
        ch = 1;
        return ParseField(text, "[CH:1]", "[CH:END]", from, next);
    }
    return QString();
}

namespace {

// Passing the same variable as from and next is allowed: from is a copy, and next is written last.
// Without the 255 limit, 281 would be stored as 25.
bool Code(CCalFile& f, const QString& text, const char* key, int from, int& next, unsigned char& code) {
    int n = next;
    const QString field = f.ParseField(text, key, "]", from, n);
    bool ok = false;
    const ushort v = field.toUShort(&ok, 10);
    // A wider number is no range code: it must not alias one by its low byte.
    if (!ok || v > 255) return false;
    code = static_cast<unsigned char>(v);
    next = n;
    return true;
}

bool Number(CCalFile& f, const QString& text, const char* key, int from, int& next, double& value) {
    int n = next;
    const QString field = f.ParseField(text, key, "]", from, n);
    if (!FiniteNumber(field, value)) return false;
    next = n;
    return true;
}

}  // namespace

bool CCalFile::GetDataATT(const QString& text, int from, int& next, unsigned char& code) {
    return Code(*this, text, "[ATT:", from, next, code);
}

bool CCalFile::GetDataR(const QString& text, int from, int& next, unsigned char& code) {
    return Code(*this, text, "[R:", from, next, code);
}

bool CCalFile::GetDataA(const QString& text, int from, int& next, double& a) {
    return Number(*this, text, "[A:", from, next, a);
}

bool CCalFile::GetDataB(const QString& text, int from, int& next, double& b) {
    return Number(*this, text, "[B:", from, next, b);
}

bool CCalFile::GetDataV(const QString& text, int from, int& next, double& v) {
    return Number(*this, text, "[V:", from, next, v);
}

bool CCalFile::GetDataAC(const QString& text, int from, int& next, double& freq, double& factor) {
    // In "[1.000e+03:0.98]" the first search ends just past the ':', at 11, so the second one
    // starts at 10 to find that same ':' as its start marker. Text before the ':' that is no
    // number, as in "[ATT:24]", fails here and leaves next alone.
    int colon = from;
    const QString f = ParseField(text, "[", ":", from, colon);
    if (f.isEmpty()) return false;
    int n = colon;
    // The factor runs from that ':' to the next ']'.
    const QString k = ParseField(text, ":", "]", colon - 1, n);
    double fv = 0, kv = 0;
    if (!FiniteNumber(f, fv) || !FiniteNumber(k, kv) || !(kv > 0)) return false;
    freq = fv;
    factor = kv;
    next = n;
    return true;
}

void CCalFile::analysisCalFlie(const QString& text, CChCharacter* ch1, CChCharacter* ch2) {
    int pos = 0;
    const QString sn = GetSN(text, pos);
    // An invalid serial number is ignored, but the sections are still read from the position
    // behind it.
    if (!sn.isEmpty() && IsValidSerialNumber(sn)) SerialNumber::Set(sn);
    for (;;) {
        QString type;
        int next = pos;
        const QString section = GetDataRang(text, type, pos, next);
        if (section.isEmpty()) break;
        pos = next;
        const bool dc = type == "DC";
        int chPos = 0;
        for (;;) {
            int ch = -1;
            int chNext = chPos;
            const QString block = GetDataCH(section, ch, chPos, chNext);
            if (block.isEmpty()) break;
            chPos = chNext;
            CChCharacter* target = ch == 0 ? ch1 : ch2;
            int at = 0;
            for (;;) {
                unsigned char code = 0;
                // The code moves at forward before anything else is read, so the loop advances
                // even when the fields after it fail. "[R:" is tried only when no readable "[ATT:"
                // code is found from here on.
                if (!GetDataATT(block, at, at, code) && !GetDataR(block, at, at, code)) break;
                if (dc) {
                    double a = 0, b = 0;
                    if (!GetDataA(block, at, at, a) || !GetDataB(block, at, at, b)) continue;
                    if (target) target->SetDCCalValue(code, a, b);
                } else {
                    double v = 0;
                    if (!GetDataV(block, at, at, v)) break;
                    // A null target still has its points parsed, so that at moves on;
                    // SetAddACCalValue ignores a null list. The list pointer stays good through
                    // the point loop because no curve is added to the range meanwhile. The loop
                    // stops at the next "[ATT:" heading, which is not a number pair.
                    QVector<ACFrePiont>* list = target ? target->GetATTtoAmpForMap(code, v) : nullptr;
                    double freq = 0, factor = 0;
                    while (GetDataAC(block, at, at, freq, factor)) CChCharacter::SetAddACCalValue(list, freq, factor);
                    // Sorting comes after the last use of list, since it swaps whole curves and
                    // would leave the pointer on another one.
                    if (target) target->SortACCalValue(code);
                }
            }
        }
    }
}

void CCalFile::SaveDCToFlie(QByteArray& file, CChCharacter* ch) {
    if (!ch) return;
    file += "[T:DC]\r\n";
    // The line break after this tag keeps a block without entries from being empty, which
    // analysisCalFlie would take as the end of the channel blocks.
    file += Format("[CH:%d]\r\n", ch->CH() == CH1 ? 0 : 1);
    for (int i = 0; const AmpSWMap* r = ch->GetAmpATTMap(i); ++i)
        file += Format("[ATT:%02d][A:%f][B:%f]\r\n", int(r->code), r->A, r->B);
    file += "[CH:END]\r\n[T:END]\r\n";
    file += kCrLf;
}

void CCalFile::SaveACToFlie(QByteArray& file, CChCharacter* ch) {
    if (!ch) return;
    file += "[T:AC]\r\n";
    file += Format("[CH:%d]\r\n", ch->CH() == CH1 ? 0 : 1);
    for (int i = 0; const AmpSWMap* r = ch->GetAmpATTMap(i); ++i) {
        for (const ACAmpFre& e : r->ac) {
            // The range code is repeated for each curve because the reader takes just one "[V:"
            // after a code. A range with curves at 0.5 and 1.0 therefore gets two headings with
            // the same code.
            file += Format("[ATT:%02d]\r\n", int(r->code));
            file += Format("[V:%f]\r\n", e.amp);
            for (const ACFrePiont& p : e.points) file += Format("[%.3e:%f]\r\n", p.freq, p.factor);
        }
    }
    file += "[CH:END]\r\n[T:END]\r\n";
    file += kCrLf;
}

bool CCalFile::GetMaxVpp(const QString& line, double& freq, double& vpp) {
    int n = 0;
    const QString f = ParseField(line, "[MAX_Vpp:", ",", 0, n);
    const int comma = line.indexOf(',');
    if (f.isEmpty() || comma < 0) return false;
    // The search starts on the comma itself, as ParseField needs to find its start marker. Both
    // numbers are checked before either output is written.
    const QString v = ParseField(line, ",", "]", comma, n);
    double fv = 0, vv = 0;
    if (!FiniteNumber(f, fv) || !FiniteNumber(v, vv) || !(fv > 0) || !(vv > 0)) return false;
    freq = fv;
    vpp = vv;
    return true;
}

void CCalFile::LoadBandwidthRange(const QString& path, _HardwareBandwidth& bw, double& freq, double& vpp) {
    if (path.isEmpty()) return;
    QFile file(Root::Path(path));
    if (!file.open(QIODevice::ReadOnly)) return;
    struct Key {
        const char* key;
        double _HardwareBandwidth::*field;
    };
    static const Key kKeys[] = {
        {"[Fre_Square:", &_HardwareBandwidth::MaxSquareFre},
        {"[Fre_Ramp:", &_HardwareBandwidth::MaxRampFre},
        {"[Fre_Pulse:", &_HardwareBandwidth::MaxPulseFre},
        {"[Fre_Arb:", &_HardwareBandwidth::MaxArbFre},
    };
    char buf[kLimitsLineMax + 1];
    for (;;) {
        // readLine stores at most kLimitsLineMax bytes plus a NUL. A longer line comes back in
        // pieces, and each piece is examined as a line of its own.
        const qint64 got = file.readLine(buf, sizeof buf);
        if (got <= 0) break;
        const QString line = QString::fromLatin1(buf, int(got));
        if (line.contains("[MAX_Vpp:")) {
            double f = 0, v = 0;
            if (GetMaxVpp(line, f, v)) {
                // With "[MAX_Vpp:2e6,40]" freq becomes 2e6 and vpp becomes 20.
                freq = f;
                vpp = v / 2;  // the file gives twice the figure kept
            }
            continue;
        }
        for (const Key& k : kKeys) {
            if (!line.contains(k.key)) continue;
            double v = 0;
            // A value that is unreadable, zero or negative leaves the built-in limit in place.
            if (ParseFieldValue(line, k.key, "]", v) && v > 0) bw.*k.field = v;
            break;
        }
    }
}

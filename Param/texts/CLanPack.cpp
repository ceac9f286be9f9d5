// Language packs and the built-in tables: writing, checking and loading.
#include "Param/texts/CLan.h"
#include "Param/menu/CMyFileList.h"
#include "Param/texts/LangTable.h"
#include "Param/texts/LpkHead.h"
#include "core/record/CRC.h"
#include "core/record/HWinfo.h"
#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

// Fills the global text store, LanMem and its slot pointers LanMemMap, from a pack file or else
// from a built-in table, and writes packs out of that same store. InitLanguage drives this: it may
// first rewrite four packs, then clears the store, picks a pack by its place in the folder list
// and loads it. A pack is accepted once its length, check word and slot offsets hold. Writing a
// pack from a table replaces the texts in use, so the clearing has to come after it.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packs are read and written as little-endian images");

namespace {

const char kPackFolder[] = "/home/Language/";

void ResetStore(CLan& lan) {
    lan.InitMemHead(LanMem);
    std::memset(LanMem, 0, sizeof LanMem);
    CLan::ClearLanMap(LanMemMap, LanMapCount);
}

// Bytes as little-endian 16-bit words, as the check word takes them.
std::vector<unsigned short> Words(const char* bytes, int count) {
    std::vector<unsigned short> words(count);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    for (int i = 0; i < count; ++i) words[i] = static_cast<unsigned short>(b[2 * i] | b[2 * i + 1] << 8);
    return words;
}

// The CRC of the head from name on seeds the CRC of the pool, so one word covers both. crc itself
// stays out, which lets MakeLPK compute it once the other fields are set.
uint32_t CheckWord(const LPK_HEAD& head, const char* pool, int dataSize) {
    const std::vector<unsigned short> header = Words(head.name, LpkHeaderSize / 2);
    const std::vector<unsigned short> data = Words(pool, dataSize / 2);
    const uint32_t crc = CRC::Crc32(header.data(), header.size(), 0);
    return CRC::Crc32(data.data(), data.size(), crc);
}

bool InPool(const char* text, const char* pool, int size) {
    // std::less_equal orders pointers into different arrays, where a plain <= promises nothing.
    // The end is excluded, so a size of 0 holds no text.
    const std::less_equal<const char*> le;
    return le(pool, text) && !le(pool + size, text);
}

// A pack comes from a folder anyone can write to: every slot it fills must
// point at a text that ends inside its pool part.
bool SlotsInside(const LPK_HEAD& head, const char* pool, int n) {
    for (int i = 0; i < n; ++i) {
        const int32_t off = head.offset[i];
        // This range check keeps memchr's length at 1 or more. With dataSize 10, offset 10 is
        // refused and offset 9 passes only if byte 9 is zero.
        if (off < 0 || off >= head.dataSize) return false;
        if (!std::memchr(pool + off, 0, head.dataSize - off)) return false;
    }
    return true;
}

// Pack file names of the folder, as the language choice lists them.
QStringList ListPacks() {
    QStringList names;
    for (const QFileInfo& pack : CLan::PackFiles()) names << pack.fileName();
    return names;
}

void Build(CLan& lan, const LangTable::BuiltIn& table) {
    ResetStore(lan);
    std::vector<QByteArray> texts;
    LangTable::Read(QString::fromUtf8(table.table), texts);
    // Read sizes texts to LanMapCount even when it fails, so a missing row gives an empty text.
    // Short texts come first, then three slots per menu.
    for (int i = 0; i < LanShortCount; ++i) lan.SetLanguage(i, texts[i].constData());
    for (int i = 0; i < LanMenuCount; ++i) {
        const int slot = LanShortCount + 3 * i;
        lan.SetMSTR(i, texts[slot].constData(), texts[slot + 1].constData(), texts[slot + 2].constData());
    }
    CLan::MakeLPK(QString::fromUtf8(table.pack), "", LanMemMap, LanMapCount, LanMem, lan.MemValidSize());
}

// The store belongs to the GUI thread: a build asked for elsewhere runs there.
bool HandedToGuiThread(std::function<void()> build) {
    QCoreApplication* app = QCoreApplication::instance();
    // False tells the caller to build here, also when there is no application. True means queued,
    // not done: the caller returns before the store changes.
    if (!app || QThread::currentThread() == app->thread()) return false;
    QMetaObject::invokeMethod(app, std::move(build), Qt::QueuedConnection);
    return true;
}

int LanguageSetting() { return HWinfo.Language; }

}  // namespace

QList<QFileInfo> CLan::PackFiles() {
    QList<QFileInfo> packs;
    CMyFileList(kPackFolder, "*.lpk", packs, 1, QDir::Files);
    return packs;
}

void CLan::MakeLPKEnglish() { Build(*this, LangTable::English); }
void CLan::MakeLPKChinese() { Build(*this, LangTable::ChineseSimplified); }
void CLan::MakeLPKChineseTraditional() { Build(*this, LangTable::ChineseTraditional); }
void CLan::MakeLPKKorean() { Build(*this, LangTable::Korean); }

void CLan::MakeLPK(const QString& path, const char* extra, const char** map, int count, const char* pool,
                   int usedSize) {
    LPK_HEAD head;
    std::memset(&head, 0, sizeof head);
    const QByteArray name = QFileInfo(path).baseName().toUtf8();
    std::memcpy(head.name, name.constData(), std::min<size_t>(name.size(), sizeof head.name));
    std::strncpy(head.extra, extra, sizeof head.extra - 1);
    head.count = count;
    head.dataSize = usedSize;
    // A slot whose text is null or outside the pool gets offset 0, and so reads as the text at the
    // pool's start.
    for (int i = 0; i < std::min(count, LanMapCount); ++i)
        head.offset[i] = InPool(map[i], pool, usedSize) ? int32_t(map[i] - pool) : 0;
    head.crc = CheckWord(head, pool, usedSize);

    const QString folder = QFileInfo(path).absolutePath();
    const QString hostFolder = Root::Path(folder);
    const QString hostFile = Root::Path(path);
    if (!QDir(hostFolder).exists()) {
        if (!QDir().mkdir(hostFolder)) qDebug().noquote() << "Failed to create the path:" << folder;
    } else if (QFile::exists(hostFile)) {
        QFile::remove(hostFile);
    }
    QFile f(hostFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(reinterpret_cast<const char*>(&head), sizeof head);
    f.write(pool, usedSize);
}

bool CLan::LoadLPK(const QString& path, const char** map, int count, char* pool, int capacity) {
    QFile f;
    if (!RegularFile::Open(f, Root::Path(path))) return false;
    LPK_HEAD head;
    if (f.read(reinterpret_cast<char*>(&head), sizeof head) != qint64(sizeof head)) return false;
    if (f.size() - qint64(sizeof head) != head.dataSize || head.dataSize > capacity || head.dataSize < 0) return false;
    if (f.read(pool, head.dataSize) != head.dataSize) return false;
    if (CheckWord(head, pool, head.dataSize) != head.crc) return false;
    const int n = std::max(0, std::min({count, int(head.count), LanMapCount}));
    if (!SlotsInside(head, pool, n)) return false;
    // Slots are set after the last check, so a refused pack leaves map untouched, though pool may
    // already hold its bytes. Slots from n on keep their old pointers; a negative count gives n =
    // 0.
    for (int i = 0; i < n; ++i) map[i] = pool + head.offset[i];
    return true;
}

void CLan::InitLanguage(bool writePacks) {
    // The queued call uses a CLan of its own, since this object may be gone by then. The language
    // setting is read when that call runs.
    if (HandedToGuiThread([writePacks] { CLan().InitLanguage(writePacks); })) return;
    InitLanguage(writePacks, LanguageSetting());
}

void CLan::InitLanguage(bool writePacks, int language) {
    if (HandedToGuiThread([writePacks, language] { CLan().InitLanguage(writePacks, language); })) return;
    if (writePacks) {
        MakeLPKChinese();
        MakeLPKChineseTraditional();
        MakeLPKEnglish();
        MakeLPKKorean();
    }
    ResetStore(*this);
    const QStringList packs = ListPacks();
    if (!packs.isEmpty()) {
        // The list was taken after any writing above. An index outside it, such as 4 with four
        // packs, selects the English pack.
        const QString path = language >= 0 && language < packs.size() ? QString(kPackFolder) + packs[language]
                                                                       : QString::fromUtf8(LangTable::English.pack);
        if (LoadLPK(path, LanMemMap, LanMapCount, LanMem, LanMemSize)) return;
    }
    // Reached when no pack is listed or the chosen one is refused. Build clears the store again,
    // dropping what a failed load left in it.
    switch (language) {
    case 1: MakeLPKChinese(); break;
    case 2: MakeLPKChineseTraditional(); break;
    default: MakeLPKEnglish(); break;
    }
}

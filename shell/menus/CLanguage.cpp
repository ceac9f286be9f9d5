/*
 * Builds the language choice from the packs that CLan::PackFiles() lists and switches the texts
 * when the choice changes. The constructor gives each pack its list index as value and lets
 * AddPack store its name in one shared buffer; m_namesUsed marks where the next name starts. Onkey
 * compares the position before and after a key, so the texts are reloaded only on a real change.
 */
#include "shell/menus/CLanguage.h"

#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cstring>

namespace {

// The built-in texts' language, offered when no pack is found.
const char* pLanguages = "English";

// The longest prefix of at most max bytes that ends on a character boundary.
int Utf8Prefix(const QByteArray& text, int max) {
    int n = std::min<int>(text.size(), max);
    // text[n] is the first byte cut off; while it is a continuation byte, the cut would split a
    // character. For the two bytes C3 A9 and max 1, n goes back to 0.
    if (n < text.size())
        while (n > 0 && (uchar(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

CLanguage::CLanguage(CH_Num ch, const _MenuTEXT* text, int& language) : CParamStr(ch, text, language) {
    std::memset(m_names, 0, sizeof m_names);
    std::fill(std::begin(m_texts), std::end(m_texts), nullptr);
    const QList<QFileInfo> packs = CLan::PackFiles();
    if (packs.isEmpty()) {
        AddEntry(StrMM(&pLanguages, 0));
        return;
    }
    const int count = std::min<int>(packs.size(), kMaxPacks);
    for (int i = 0; i < count; ++i) {
        AddPack(packs[i].baseName().toUtf8(), i);
    }
}

CLanguage::~CLanguage() {}

void CLanguage::AddPack(const QByteArray& name, int value) {
    const int room = kNamesSize - m_namesUsed;
    if (room > 0) {
        char* slot = m_names + m_namesUsed;
        const int copied = Utf8Prefix(name, room - 1);
        std::memcpy(slot, name.constData(), size_t(copied));
        slot[copied] = '\0';
        // Counts the terminator and one spare zero byte. A name that fills the room pushes the
        // count past kNamesSize, so later packs get EmptyText.
        m_namesUsed += copied + 2;
        m_texts[value] = slot;
    } else {
        m_texts[value] = CLan::EmptyText;
    }
    AddEntry(StrMM(&m_texts[value], value));
}

RUN_INFO CLanguage::Onkey(KBD_KEY key, int) {
    const int before = at();
    RUN_INFO result = RUN_NOT_HANDLED;
    if (key < 0) return result;
    const int n = m_items.size();
    if (IsSoftKey(key)) {
        CParam::enter(0);
        // One or two entries are simply cycled; a single entry stays at 0.
        if (n < 3)
            at((before + 1) % n);
        else
            InstallPopList();
        result = RUN_OK;
    } else if (key == KEY_OK) {
        if (n > 2) InstallPopList();
        result = RUN_OK;
    }
    if (at() != before) CLan().InitLanguage(false);
    return result;
}

#pragma once
#include "Param/items/CParamStr.h"

// The language choice: one entry per language pack found in
// "/home/Language/" when it is built, in the order the text store picks
// packs by the language setting. A change reloads every text.
class CLanguage : public CParamStr {
public:
    CLanguage(CH_Num ch, const _MenuTEXT* text, int& language);
    ~CLanguage() override;

    RUN_INFO Onkey(KBD_KEY key, int count) override;

    static constexpr int kMaxPacks = 20;
    static constexpr int kNamesSize = 1024;

private:
    // A choice named after the pack, its name copied into the name buffer,
    // cut to the room left there and always terminated.
    void AddPack(const QByteArray& name, int value);

    char m_names[kNamesSize];
    int m_namesUsed = 0;
    const char* m_texts[kMaxPacks];
};

#pragma once
#include "Param/items/StrMM.h"

// One entry of a choice list: a language-switchable text with a value.
class CMyStr {
public:
    CMyStr(char const** text, int value, bool hidden) : m_hidden(hidden), m_text(text), m_value(value) {}
    CMyStr(StrMM entry, bool hidden) : CMyStr(entry.text, entry.value, hidden) {}
    ~CMyStr() {}

    // The current language's text.
    char const* getstr() const { return m_text && *m_text ? *m_text : ""; }
    int getvalue() const { return m_value; }
    void setstr(char const** text) { m_text = text; }
    void show() { m_hidden = false; }
    void hide() { m_hidden = true; }
    bool ishide() const { return m_hidden; }
    // Sets the hidden flag, not the value.
    void setvalue(bool hidden) { m_hidden = hidden; }

private:
    bool m_hidden;
    char const** m_text;
    int m_value;
};

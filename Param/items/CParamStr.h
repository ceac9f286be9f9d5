#pragma once
#include "Param/items/CMyStr.h"
#include "Param/items/CParamLabel.h"
#include "Param/items/StrMM.h"

#include <QVector>
#include <initializer_list>
#include <memory>
#include <vector>

// A choice of one entry of a fixed list. The bound int holds the index of
// the chosen entry; GetValue and IntValue give the entry's value. Fewer than
// three entries toggle in place on the soft key, three or more open a pop-up
// list beside it.
class CParamStr : public CParamLabel {
public:
    CParamStr(CH_Num ch, const _MenuTEXT* text, int& selection);
    // count, then count text slots; entry i has the value i.
    template <typename... More>
    CParamStr(CH_Num ch, const _MenuTEXT* text, int& selection, int count, char const** first, More... more)
        : CParamStr(ch, text, selection) {
        AddEntries(count, {first, more...});
    }
    // count, then count records, each entry with its record's value.
    template <typename... More>
    CParamStr(CH_Num ch, const _MenuTEXT* text, int& selection, int count, StrMM first, More... more)
        : CParamStr(ch, text, selection) {
        AddEntries(count, {first, more...});
    }
    ~CParamStr() override;

    RUN_INFO SetValue(int index) override;
    RUN_INFO GetValue(int& value) override;
    int IntValue() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea area, QString text = QString()) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    QString GetParamStr() override;
    int Size() override;

    // Appends one entry; the list type (toggle or pop-up) follows the count.
    void AddEntry(StrMM entry);

    virtual void InstallPopList();
    virtual int at();
    virtual void at(int index);

    QVector<CMyStr*>& Entries() { return m_items; }

    // Runs the modal pop-up list over the main window: (parent, index to
    // highlight, soft-key row 0-5, entries) -> the index the list ends on.
    // Installs the list's key handler as the main window's key filter for
    // the run and clears it afterwards. While it is null the choice stays as
    // it is. Constant-initialised to the real list, so it holds before any
    // code runs whatever the link order; tests may swap it.
    using PopListOpenerFn = int (*)(QWidget*, int, int, QVector<CMyStr*>&);
    static PopListOpenerFn PopListOpener;

    using CParamLabel::GetValue;
    using CParamLabel::SetValue;
    using CParamLabel::ShowParam;

protected:
    void AddEntries(int count, std::initializer_list<char const**> texts);
    void AddEntries(int count, std::initializer_list<StrMM> entries);

    QVector<CMyStr*> m_items;

private:
    std::vector<std::unique_ptr<CMyStr>> m_own;  // the entries the constructors made
    void SetListType();
    CMyStr* Chosen();
};

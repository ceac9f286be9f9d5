#pragma once
#include "core/record/CH_Num.h"

class CParam;
class MyLineEdit;
class QWidget;

// The 2 x 6 value fields of the two analog channels and their binding to
// menu items.
class CMyLineEdit {
public:
    static constexpr int Channels = 2;
    static constexpr int Rows = 6;

    explicit CMyLineEdit(QWidget* parent);

    int SetOwner(CH_Num channel, int row, CParam* owner);
    int HideAllLE(CH_Num channel);
    void HideSub(CH_Num channel, int row);
    int SubIsVisible(CH_Num channel, int row);
    int SetLEDir(CParam* menu, int pageStart, int activeRow);
    void Show(int topChannel);

    int ActiveRow() const { return m_activeRow; }
    MyLineEdit* Field(CH_Num channel, int row) const;

private:
    static bool Valid(int channel, int row);

    int m_activeRow = -1;
    MyLineEdit* m_fields[Channels][Rows];
};

// The one set of value fields, created by the main window.
extern CMyLineEdit* pLEParam;

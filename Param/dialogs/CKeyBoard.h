#pragma once
#include "Param/menu/KBD_KEY.h"
#include "core/record/CH_Num.h"

#include <QDialog>
#include <QString>

class CMenu;
class CParamStr;
class QLabel;
class QLineEdit;

// The on-screen keyboard: one line of text as decimal bytes (type 0),
// hexadecimal bytes (type 1) or characters (type 2). While it is open its
// own soft-key menu is the active menu, so the menus' keys reach it; the
// knob moves a highlight over the keys of the picture and OK types it.
class CKeyBoard : public QDialog {
    Q_OBJECT
public:
    CKeyBoard(QWidget* parent, CH_Num ch, const char* title);
    ~CKeyBoard() override;

    // Text, type, most numbers or characters (0 or below: no limit), largest
    // value of one number, mode (0, 1 or 2 fixes the type; others offer all).
    void SetDataInfo(QString& text, int type, int maxCount, int maxValue, int mode);
    // The text; the chosen type when asked; with a buffer the text converted
    // in the form of the type, at most size bytes, and their count.
    void GetDataInfo(QString& text, unsigned char* buffer, int size, int* type, int* count);

    // Converts a list of numbers separated by single spaces, in the base, into
    // bytes (the low 8 bits of each); tokens that do not convert are skipped.
    // At most size bytes are written; the count (may be null) gets how many.
    static void StrToData(QString text, unsigned char* buffer, int size, int* count, int base);
    // The keyboard text as bytes by keyboard type: 0 decimal and 1
    // hexadecimal numbers, any other type one byte per character (the low
    // byte of its code). Bounded by size as StrToData.
    static void StrToBin(const QString& text, unsigned char* buffer, int size, int* count, int type);

    // A file name is edited: the line-feed key accepts the text as OK does,
    // and neither accepts an empty one (the keyboard stays open).
    void SetFileName() { m_fileName = true; }

    int GetType();
    int Onkey(KBD_KEY key, int n);

    int KeyCursor() const { return m_cursor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void InitKeyBoard(int type, int caps);
    void InitMenn(int type, int mode);
    void appendOneChar(char c);
    void appendNumberChar(QString& text, char c, int type);
    void ToggleCaps();
    void Accept();

    CH_Num m_ch;
    int m_maxValue = 0;
    CParamStr* m_typeItem = nullptr;
    CMenu* m_menu = nullptr;
    int m_cursor = 0;
    int m_maxCount = 0;
    bool m_fileName = false;
    QLabel* m_label;
    QLineEdit* m_edit;
    QString m_title;
};

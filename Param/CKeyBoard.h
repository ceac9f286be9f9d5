#pragma once
#include <QDialog>
#include <QString>

// The on-screen keyboard: one line of text as decimal bytes (type 0),
// hexadecimal bytes (type 1) or characters (type 2).
class CKeyBoard : public QDialog {
    Q_OBJECT
public:
    // Converts a list of numbers separated by single spaces, in the base, into
    // bytes (the low 8 bits of each); tokens that do not convert are skipped.
    // At most size bytes are written; the count (may be null) gets how many.
    static void StrToData(QString text, unsigned char* buffer, int size, int* count, int base);
    // The keyboard text as bytes by keyboard type: 0 decimal and 1
    // hexadecimal numbers, any other type one byte per character (the low
    // byte of its code). Bounded by size as StrToData.
    static void StrToBin(const QString& text, unsigned char* buffer, int size, int* count, int type);
};

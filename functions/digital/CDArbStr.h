#pragma once
#include "Param/items/CParamStr.h"

#include <QString>

// The digital output's Type choice. Each type keeps the data text typed for
// it in a file of its own (DigitDataFile.h), which this item reads and
// writes for the type now chosen.
class CDArbStr : public CParamStr {
public:
    // count text slots; choice i stores i.
    template <typename... More>
    CDArbStr(CH_Num ch, const _MenuTEXT* text, int& value, int count, char const** first, More... more)
        : CParamStr(ch, text, value, count, first, more...) {}

    // The data file of the type now chosen.
    QString GetFileName();
    // Replaces the file whole or not at all; a failed write keeps the old one.
    void SaveDigitData(QString& text, int format);
    // 1 when a valid file was read; otherwise 0 with an empty text and the
    // format unchanged.
    int LoadDigitData(QString& text, int& format);
};

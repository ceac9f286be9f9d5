#pragma once
#include "Param/data/CData.h"

// Value holder of an int setting, in radix 10 or 2 (bit masks).
class CDataNum : public CData {
public:
    CDataNum(UintType type, int min, int max, int radix, int lowestDigit);

    void Set(int min, int max, int unused1, int unused2) override;
    void Get(int& min, int& max) override;
    RUN_INFO MoveCur(int step) override;
    RUN_INFO Addvaule(int& value, int step) override;
    int CurMaxBit(int value) override;
    void MoveCur2MaxBit(int value) override;
    QString tostr(char sep) override;
    QString GetRangeStr() override;
    virtual QString tostr(int value, int& pos, int& len, char sep);
    virtual int* GetInt();
    virtual void SetInt(int value);

    // a^n for n > 0, else 1.
    static long long POWINT(int a, int n);
    // |value| in the radix, most significant digit first, zero-padded to
    // width; returns the digit count. buf must hold 66 bytes.
    static int sprintfint(char* buf, int value, int radix, int width);

    using CData::Addvaule;
    using CData::CurMaxBit;
    using CData::Get;
    using CData::MoveCur2MaxBit;
    using CData::Set;
    using CData::tostr;

private:
    int m_min;
    int m_max;
};

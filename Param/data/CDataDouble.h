#pragma once
#include "Param/data/CData.h"

#include <cstdint>

// Value holder of a double setting: radix 10, limits and a resolution that
// is a power of ten.
class CDataDouble : public CData {
public:
    CDataDouble(UintType type, int digits, double min, double max, double resolution, bool keepSign);

    void Set(double min, double max, double resolution, int digits) override;
    void Get(double& min, double& max) override;
    RUN_INFO MoveCur(int step) override;
    RUN_INFO Addvaule(double& value, int step) override;
    int CurMaxBit(double value) override;
    void MoveCur2MaxBit(double value) override;
    QString tostr(char sep) override;
    QString GetRangeStr() override;
    virtual QString tostr(double value, int& pos, int& len, char sep);
    virtual QString tostr(double value, char sep);
    virtual double* GetDouble();
    virtual void SetDouble(double value);

    // The value rounded to the resolution's decimals as fixed-point printing
    // rounds; 0 below one resolution.
    double VerifyPrecision(double value);
    // Round half away from zero to a multiple of 10^n.
    static double roundingBit(double value, int n);
    static int64_t GetSi64Power10(int n);

    using CData::Addvaule;
    using CData::CurMaxBit;
    using CData::Get;
    using CData::MoveCur2MaxBit;
    using CData::Set;
    using CData::tostr;

private:
    double m_min;
    double m_max;
    double m_resolution;
};

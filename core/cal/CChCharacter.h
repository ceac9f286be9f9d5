#pragma once
#include "core/record/CH_Num.h"
#include "core/record/HardwareBandwidth.h"

#include <QVector>

// Largest amplitude in Vpp into an open circuit.
extern double MAX_VPP;
// Frequency bound of the first amplitude-by-frequency row.
extern double MAX_VPP_Freq;

struct AmpFreTable {
    double freq;  // Hz, upper bound of the row
    double amp;   // maximum amplitude, peak volts
};

struct ACFrePiont {
    double freq;    // Hz
    double factor;  // 1.0 = no correction
};

struct ACAmpFre {
    double amp;  // Vpp at which the curve was measured
    QVector<ACFrePiont> points;
};

// One attenuator range.
struct AmpSWMap {
    double amp;            // amplitude bound, Vpp at high impedance
    unsigned char code;    // value of the attenuator register
    unsigned char refCode; // range whose AC curve this one borrows, 255 none
    double freq;           // frequency bound
    double offset;         // offset bound, V
    double A;              // DC calibration gain
    double B;              // DC calibration offset
    QVector<ACAmpFre> ac;  // AC calibration curves
};

// Output model of one analog channel: model limits, amplitude against
// frequency, attenuator ranges, load gain and calibration.
class CChCharacter {
public:
    explicit CChCharacter(CH_Num ch);

    // The models of the two analog channels (CH2's for CH2, else CH1's),
    // made anew at start-up; null before.
    static CChCharacter* Channel(CH_Num ch);
    static void MakeChannels();

    // Model detection and the model-limits file.
    void InitBandwidth(double& freq, double& vpp);
    // The built-in limits of the model with that tag (e.g. "DDS200M"), without
    // its limits file, for the documents printed from the tables; false for
    // an unknown tag.
    static bool UseModelLimits(const char* tag);
    void InitAmpFreTab(double freq, double vpp);
    void InitAmpSWMap(double vpp);

    double GetLoad() const;
    void SetLoad(double R);
    static double GetLoadGain(double R);
    double GetLoadGain() const;
    static double GetLoadRate(CH_Num ch);

    bool AmpLimit() const;
    double GetLimitHigh() const;
    double GetLimitLow() const;
    double GetLimitAmp() const;
    double GetLimitOffset() const;
    // Peak amplitude allowed at freq for the channel's load and limits.
    double GetMaxAmpAtFreq(double freq) const;
    static void GetBWFreScope(int type, double& min, double& max);

    AmpSWMap* GetACSWMap(double freq, double amp);
    AmpSWMap* GetDCSWMap(double freq, double offset);
    unsigned char GetACMapSW(double freq, double amp);
    unsigned char GetDCMapSW(double freq, double offset);
    AmpSWMap* GetAmpATTMap(int i);
    AmpSWMap* GetATTtoAmpMap(unsigned char code);
    double GetMapAmp(unsigned char code);
    static double GetACGain(unsigned char code);
    static double GetDCGain(unsigned char code);
    static double calcDCGain(unsigned char code);

    double GetDcCalValue(unsigned char code, double v);
    void SetDCCalValue(unsigned char code, double a, double b);
    void SetAllDCCalValue(double a, double b);
    void ClearAcCalValue();
    QVector<ACFrePiont>* GetATTtoAmpForMap(unsigned char code, double amp);
    static void SetAddACCalValue(QVector<ACFrePiont>* list, double freq, double factor);
    void SortACCalValue(unsigned char code);
    // Fine-amplitude curve of a range for an amplitude: entry i stands for
    // the frequency i * step, 0xFFFF meaning no correction.
    void GetAcFineforATT(unsigned char code, double amp, unsigned short* out, int count, double step);
    static void LinearInterpolation(const QVector<ACFrePiont>& points, unsigned short* out, int count, double step);

    CH_Num CH() const { return ch_; }

private:
    // The first range whose bound of the given field (amp or offset) holds
    // level, referred to high impedance, at freq; else the last range.
    AmpSWMap* RangeFor(double freq, double level, double AmpSWMap::*bound);

    CH_Num ch_;
    QVector<AmpFreTable> ampFre_;
    QVector<AmpSWMap> ranges_;
};

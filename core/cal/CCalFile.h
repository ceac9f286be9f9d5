#pragma once
#include <QByteArray>
#include <QString>

class CChCharacter;
struct _HardwareBandwidth;

// Reader and writer of the calibration text ("Local.cal") and reader of the
// model-limits file (".hpi"). No state.
class CCalFile {
public:
    // The text between start (at or after from) and the end marker that
    // follows it; next goes just past the end marker. Empty, with next
    // unchanged, when the text is empty or a marker is missing.
    QString ParseField(const QString& text, const QString& start, const QString& end, int from, int& next);
    // The field from position 0 as a finite double.
    bool ParseFieldValue(const QString& text, const QString& start, const QString& end, double& value);

    QString GetSN(const QString& text, int& next);
    // The next "DC" or "AC" section at or after from; type gets its name.
    QString GetDataRang(const QString& text, QString& type, int from, int& next);
    // The next channel block, "[CH:0]" or "[CH:1]" to "[CH:END]".
    QString GetDataCH(const QString& text, int& ch, int from, int& next);
    // A range code after "[ATT:" or "[R:"; 0-255 only.
    bool GetDataATT(const QString& text, int from, int& next, unsigned char& code);
    bool GetDataR(const QString& text, int from, int& next, unsigned char& code);
    bool GetDataA(const QString& text, int from, int& next, double& a);
    bool GetDataB(const QString& text, int from, int& next, double& b);
    bool GetDataV(const QString& text, int from, int& next, double& v);
    // One "[frequency:factor]" point; the factor must be above 0.
    bool GetDataAC(const QString& text, int from, int& next, double& freq, double& factor);

    // Applies a calibration text to both channels; what the text does not
    // mention keeps its value.
    void analysisCalFlie(const QString& text, CChCharacter* ch1, CChCharacter* ch2);
    // One DC or AC block of a channel, appended to the file's bytes.
    void SaveDCToFlie(QByteArray& file, CChCharacter* ch);
    void SaveACToFlie(QByteArray& file, CChCharacter* ch);

    // "[MAX_Vpp:f,v]": f and v both finite and above 0.
    bool GetMaxVpp(const QString& line, double& freq, double& vpp);
    // Reads the model-limits file at the board path; an empty path or a
    // file that does not open changes nothing.
    void LoadBandwidthRange(const QString& path, _HardwareBandwidth& bw, double& freq, double& vpp);

    // Longest line of the model-limits file.
    static constexpr int kLimitsLineMax = 120;
};

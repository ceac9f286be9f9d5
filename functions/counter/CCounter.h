#pragma once
#include "Param/menu/CGroupParam.h"
#include "platform/seams/ClockTimer.h"

#include <QDialog>
#include <QRect>
#include <QVector>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class CParamDouble;
class CParamStr;

// The frequency-counter panel (channel 2): the input set-up on its soft keys
// (coupling, high-frequency reject, trigger level and sensitivity) and, once a
// second while it shows, the frequency, period, duty and pulse widths read
// from the FPGA's counts. A frameless child of the main window over the lower
// left of the screen.
class CCounter : public QDialog, public CGroupParam {
    Q_OBJECT
public:
    // Frequency (Hz), period (s), duty (%), positive and negative width (s).
    enum Result { FREQUENCY, PERIOD, DUTY, PWIDTH, NWIDTH, RESULTS };
    // One measurement's values and texts as shown; "--------" when not valid.
    struct Values {
        double value[RESULTS] = {};
        QString text[RESULTS];
    };
    static constexpr const char* kInvalid = "--------";

    CCounter(CH_Num ch, const _MenuTEXT* text, int* sel);
    ~CCounter() override;

    void Show();
    void Hide();
    bool isHide() const;
    void InitShow() override;
    void OpenPanel() override;
    void ClosePanel() override;

    // Re-applies the visibility, writes the input set-up, and starts the
    // refresh while the counter is on.
    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    int SetLineEdit(CMyLineEdit* fields) override;
    // The trigger level with its calibration offset to the level DAC.
    void SetTRGLever(double level);

    // The last measurement, taken whole: other threads read it here.
    Values Snapshot() const;
    bool Prescaled() const { return m_prescaled; }
    bool TimerRunning() const { return m_timer.IsActive(); }
    // The full layout's four cells (Coupling, TrgLevel, Sensitivity, HF Limit),
    // in the panel's coordinates.
    QVector<QRect> StripCells() const;

public slots:
    // One measurement (every second while the refresh runs).
    void TimerDone();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DisplayParam();
    void DisplayActiveParam();
    void DisplayNorParam();
    void DisplayOneParam(QPainter& p, QRect& cell, CParam* item, bool selected);
    void DisplayOneParam(QPainter& p, QRect& cell, QString text, bool selected);
    void Publish();

    QRect m_title;
    QRect m_content;
    ClockTimer m_timer;
    bool m_prescaled = false;
    CParamStr* m_coupling;
    CParamStr* m_hfLimit;
    CParamDouble* m_level;
    CParamDouble* m_sensitivity;
    Values m_values;
    mutable std::mutex m_snapshotLock;
    Values m_snapshot;
    unsigned char m_actSate = 0;
    std::vector<std::unique_ptr<CParam>> m_items;  // the four items, owned here
    template <class Item>
    Item* Keep(Item* item) {
        m_items.emplace_back(item);
        return item;
    }
};

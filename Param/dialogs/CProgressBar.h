#pragma once
#include <cstdint>
#include <QProgressDialog>
#include <QString>

class CHostWindow;
class QLabel;

// The progress pop-up of a long job on the GUI thread. It locks the
// front-panel keys for its whole life, shown or not, so that no key starts
// other work inside the job; each progress step lets queued events run.
class CProgressBar : public QProgressDialog {
    Q_OBJECT
public:
    explicit CProgressBar(QString text);
    ~CProgressBar() override;

    void setValue(int value);

    static void SetParent(CHostWindow* parent);
    // Pop-ups alive now; the keys stay locked until the last one ends.
    static int Alive() { return alive; }

    static CHostWindow* Parent;

private:
    QLabel* m_label;
    int64_t m_startMs;  // program clock
    static int alive;
};

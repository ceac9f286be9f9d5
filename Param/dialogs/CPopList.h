#pragma once
#include "Param/menu/KBD_KEY.h"
#include "Param/menu/RunInfo.h"

#include <QDialog>
#include <QSize>
#include <QVector>

class CMyStr;
class CParam;
class QPixmap;

// The pop-up choice list beside a soft key: numbered rows over a picture
// composed for the number of rows, driven by key codes through the main
// window's key filter. After it closes CurSel holds the chosen index, or the
// opening index when it was cancelled.
class CPopList : public QDialog {
    Q_OBJECT
public:
    // The entries that are not hidden, not owned.
    CPopList(QWidget* parent, int index, int cell, QVector<CMyStr*>& entries);
    // A directory's children; blank items and return buttons are skipped.
    CPopList(QWidget* parent, int index, int cell, QVector<CParam*>& children);
    ~CPopList() override;

    RUN_INFO Operation(int channel, KBD_KEY key);

    // The opener's part: routes the key filter of the main window to the
    // list, runs it modally and clears the filter again. Returns CurSel.
    int Run();
    // Opens a list of choice entries over the main window and returns the
    // index it ends on; the seam of the choice items.
    static int Open(QWidget* parent, int index, int cell, QVector<CMyStr*>& entries);

    int Count() const { return m_items.size(); }

    int CurSel;
    int OrgSel;

    // Prefixes of the rows, chosen with the keys 48 + row; later rows have none.
    static constexpr int PrefixCount = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Start(int index, int cell);
    void SetBackGroundPic(int n, int cell);
    void CreatBackGroundPic(QPixmap& source, QPixmap& result, int n);
    void SetSelect(int row);
    void DispItem();
    void Step(int by);

    bool m_ownsEntries = false;
    int m_cell = 0;
    QSize m_barSize;
    QVector<CMyStr*> m_items;
};

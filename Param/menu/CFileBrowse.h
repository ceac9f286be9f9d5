#pragma once
#include "Param/items/CParamLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QPaintEvent;
class QWidget;

// A soft-key item that lets the user choose one file of a folder in a small
// pop-up window over the screen; the chosen file goes into the owner's
// QFileInfo. All pickers share one window and one file list.
class CFileBrowse : public CParamLabel {
public:
    // The folder follows the caller's string (the USB disk's mount path).
    CFileBrowse(CParam* ret, CH_Num ch, const _MenuTEXT* text, QString& folder, QString filter, QFileInfo& result);
    // The picker keeps its own copy of the folder.
    CFileBrowse(CParam* ret, CH_Num ch, const _MenuTEXT* text, const char* folder, QString filter,
                QFileInfo& result);
    ~CFileBrowse() override;

    bool IsNuLL() override;
    void init() override;
    void release() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    virtual void show();
    virtual void paintEvent(QPaintEvent* event);

    QString GetFileDir() const { return *FileDir; }
    void SetParent(CParam* ret) { ReturnParam = ret; }
    void ShowFile();
    int SelIndex() const { return m_selIndex; }

    static void SetWinArea(int x, int y, int width, int height);
    static void SetFileShowPos(int radioX, int fileX, int indexX);
    // Rows of a page in a window of the given height; at least one.
    static int RowsPerPage(int height);

    static QPointer<QWidget> FileWin;
    static QList<QFileInfo> FileList;
    static QRect WinArea;
    static int RadioPosX;
    static int FilePosX;
    static int FileIndexPos;

    // The check of an arbitrary-wave file taken from a "*.bsv" picker: the
    // core's check (MenuCore::CheckArb) until a test replaces it; unset, every
    // file passes here.
    static std::function<bool(const QFileInfo&)> CheckArb;

private:
    void List(int depth, QFlags<QDir::Filter> filters);
    void Close();
    void Take();
    void Redraw();

    QString m_ownDir;
    QString* FileDir;
    QFileInfo* ResultInfo;
    QString NameFilter;
    int m_selIndex = 0;
    CParam* ReturnParam = nullptr;
};

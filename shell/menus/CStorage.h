#pragma once
#include "Param/menu/CGroupParam.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class CNullButton;
class CParamLabel;
class CParamStr;
class QLabel;

// One drive of the storage menu: the internal store "C:" or a USB disk.
struct SDiscDescribe {
    QString name;      // "C:", then "D:", "E:" ... in listing order
    QString path;      // mount path (board path)
    QString info;      // used and total size as text
    double total = 0;  // MB (10^6 bytes)
    double free = 0;   // MB, all free blocks
};

// Fills in the sizes and the usage text of a drive whose path is set.
void GetDiskInfo(SDiscDescribe* disk);

// The storage menu (Storage key): browses the internal store and the USB
// disks by file kind, saves and loads settings files, loads waves and
// patterns, copies files between the store and the first disk, deletes
// files. Also keeps the drive list that the HAL slots rebuild.
class CStorage : public CGroupParam, public QWidget {
public:
    CStorage(QWidget* parent, CH_Num ch, const _MenuTEXT* text);
    ~CStorage() override;

    void init() override;
    void release() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void UpdateItem() override;

    // Rebuilds the drive list and returns the path of the last USB disk it
    // listed ("" with none); with offer it offers that disk's update script.
    QString updateUSB(QString unused, bool offer);
    // The update-script offer on a disk: a signed "update.kvs" is run with
    // "sh" after the operator's Ok.
    void OfferUpdate(const QString& disk);

    bool IsExistInSelFiles(const QFileInfo& file);
    void AddFileInSelFiles(const QFileInfo& file);
    void RemovFileFromSelFiles(const QFileInfo& file);
    bool IsTopView();
    bool IsRoot();
    bool IsSysRoot();

    // Name pattern of a kind (StorageKindCode).
    static QString nameFilter(int kind);
    static QDir::Filters FileFilter();

    static QList<SDiscDescribe> drive;

    // Asks for the name of a settings file (the on-screen keyboard); tests
    // may swap it.
    using KeyBoardFn = void (*)(QString& name);
    static KeyBoardFn KeyBoardRunner;
    // Told every progress value the copy shows (tests).
    using ProgressFn = void (*)(int percent);
    static ProgressFn ProgressShown;

    int DriveIndex() const { return m_drive; }
    int Cursor() const { return m_cursor; }
    QString Title() const { return m_title; }
    QString Directory() const { return m_directory; }
    const QList<QFileInfo>& Files() const { return m_files; }
    const QList<QFileInfo>& Selection() const { return m_selection; }
    QString PathText() const;
    // The soft-key items, cell by cell (tests and painting).
    CParam* Cell(int cell);

    // Where a row of the drive list draws its parts, in the widget.
    struct DriveRow {
        QRect row;
        QPoint radio;  // the radio pictures' corner (both of one size)
        QPoint icon;   // the drive picture's corner
        QRect name;    // the name, left-aligned
        QRect bar;     // the usage bar's outline (its pen runs along the right and bottom edge outside)
        QRect used;    // the bar's filled part
        QRect usage;   // the usage text is centred in it
    };
    DriveRow DriveRowAt(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr const char* kBackground = "/home/images/Storage.png";

    void OpenDrive(int index);
    void RefreshList();
    RUN_INFO SoftKey(KBD_KEY key, bool& closing);
    RUN_INFO OkKey();
    RUN_INFO SaveKey();
    RUN_INFO LoadKey();
    RUN_INFO CopyKey(bool toDisk);
    RUN_INFO DeleteKey();
    RUN_INFO BatchKey(KBD_KEY key);
    void Step(int step);
    // The selected files that the current list holds.
    QList<QFileInfo> SelectedInList() const;
    void PaintDrives(QPainter& p);
    void PaintFiles(QPainter& p);

    int m_drive = 0;
    int m_cursor = 0;
    QString m_title;
    QString m_directory;
    QList<QFileInfo> m_files;
    QList<QFileInfo> m_selection;
    QLabel* m_pathLabel;

    CParamStr* m_browser;
    CParamLabel* m_save;
    CParamLabel* m_load;
    CParamLabel* m_import;
    CParamLabel* m_export;
    CParamLabel* m_delete;
    CParamStr* m_batch;
    CParamLabel* m_ok;
    CNullButton* m_blank[6];
};

// The storage menu's picture: the drive list or a page of the file list.
#include "shell/menus/CStorage.h"

#include "Param/screen/BoardPicture.h"
#include "Param/screen/RGB.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kTop = 85;
constexpr int kLeft = 10;
constexpr int kDriveRightGap = 210;
constexpr int kFileRightGap = 20;
constexpr int kPageBoxGap = 32;
constexpr int kBarOffset = 100;
constexpr int kBarHeight = 20;
constexpr int kGap = 5;

const QPixmap& Picture(const char* name) { return BoardPicture((QByteArray("/home/images/") + name).constData()); }

// 1.5 times the height of a picture, at least one text line.
int RowHeight(const char* picture, const QFontMetrics& metrics) {
    return std::max(Picture(picture).height() * 3 / 2, metrics.height() + 2);
}

// The top of a picture vertically centred in the row.
int CentredTop(const QRect& row, const QPixmap& pm) { return row.top() + (row.height() - pm.height()) / 2; }

// The x after a picture at x (x itself without the picture).
int After(int x, const QPixmap& pm) { return pm.isNull() ? x : x + pm.width() + kGap; }

// A picture at x, vertically centred in the row; returns the x after it.
int DrawCentred(QPainter& p, const QRect& row, int x, const char* name) {
    const QPixmap& pm = Picture(name);
    if (pm.isNull()) return x;
    p.drawPixmap(x, CentredTop(row, pm), pm);
    return After(x, pm);
}

const char* DriveIcon(int index) { return index == 0 ? "Disk.png" : "UDisk.png"; }

const char* CheckBox(bool selected, bool cursor) {
    if (selected) return cursor ? "CheckBoxActSel.png" : "CheckBoxSel.png";
    return cursor ? "CheckBoxActNor.png" : "CheckBoxNor.png";
}

}  // namespace

void CStorage::paintEvent(QPaintEvent*) {
    // The soft keys follow the view; the main window repaints them after
    // the key, so no repaint of it is asked for here.
    UpdateItem();
    m_pathLabel->setText(m_title + "/");
    QPainter p(this);
    const QPixmap& background = BoardPicture(kBackground);
    if (!background.isNull()) p.drawPixmap(0, 0, background);
    p.setPen(RGB::rgb(Qt::white));
    if (IsTopView())
        PaintDrives(p);
    else
        PaintFiles(p);
}

CStorage::DriveRow CStorage::DriveRowAt(int index) const {
    DriveRow r;
    const int rowHeight = RowHeight("Disk.png", fontMetrics());
    r.row = QRect(kLeft, kTop + index * rowHeight, width() - kDriveRightGap, rowHeight);
    const QPixmap& radio = Picture("RadioSel.png");
    r.radio = QPoint(r.row.left(), CentredTop(r.row, radio));
    const QPixmap& icon = Picture(DriveIcon(index));
    r.icon = QPoint(After(r.row.left(), radio), CentredTop(r.row, icon));
    const int x = After(r.icon.x(), icon);
    r.name = QRect(x, r.row.top(), r.row.right() - x, r.row.height());
    const int barX = x + kBarOffset;
    r.bar = QRect(barX, r.row.top() + (r.row.height() - kBarHeight) / 2, std::max(r.row.right() - barX, 0), kBarHeight);
    const SDiscDescribe* d = index >= 0 && index < drive.size() ? &drive[index] : nullptr;
    const int freeWidth = d && d->total > 0 ? int(r.bar.width() * d->free / d->total) : r.bar.width();
    r.used = r.bar.adjusted(1, 1, -freeWidth - 1, -1);
    // The usage text labels its bar and stands centred on it.
    r.usage = r.bar;
    return r;
}

void CStorage::PaintDrives(QPainter& p) {
    for (int i = 0; i < drive.size(); ++i) {
        const DriveRow r = DriveRowAt(i);
        p.drawPixmap(r.radio, Picture("RadioSel.png"));
        if (i != m_drive) p.drawPixmap(r.radio, Picture("RadioItem.png"));
        p.drawPixmap(r.icon, Picture(DriveIcon(i)));
        p.drawText(r.name, Qt::AlignLeft | Qt::AlignVCenter, drive[i].name);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.bar, 4, 4);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(Qt::red, Qt::SolidPattern));
        p.drawRect(r.used);
        p.restore();
        p.drawText(r.usage, Qt::AlignCenter, drive[i].info);
    }
}

void CStorage::PaintFiles(QPainter& p) {
    const int rowHeight = RowHeight("Folder.png", p.fontMetrics());
    const int perPage = std::max((height() - kTop - kPageBoxGap) / rowHeight, 1);
    const int first = m_cursor / perPage * perPage;
    for (int i = first; i < m_files.size() && i < first + perPage; ++i) {
        const QFileInfo& f = m_files[i];
        const QRect row(kLeft, kTop + (i - first) * rowHeight, width() - kFileRightGap, rowHeight);
        int x = DrawCentred(p, row, row.left(), CheckBox(m_selection.contains(f), i == m_cursor));
        x = DrawCentred(p, row, x, f.isDir() ? "Folder.png" : "File.png");
        p.drawText(QRect(x, row.top(), row.right() - x, row.height()), Qt::AlignLeft | Qt::AlignVCenter, f.fileName());
    }
    const QPixmap& box = Picture("RadioPage.png");
    const QRect boxRect((width() - box.width()) / 2, height() - 10 - box.height(), box.width(), box.height());
    if (!box.isNull()) p.drawPixmap(boxRect.topLeft(), box);
    const int pages = (m_files.size() - 1) / perPage + 1;
    p.drawText(boxRect, Qt::AlignCenter, QString::asprintf("%d/%d", m_cursor / perPage + 1, pages));
}

/*
 * Collects a typed number as text and converts it when a unit key ends the entry. The constructor
 * paints title and range into the background and installs filters on the main window, through
 * which keys reach Operation and soft-key captions reach ShowMenu. Operation edits the field and
 * hands F1 to F5 to UnitKey, which stores Value and SelUint and closes. Afterwards GetStr tells
 * whether a value was accepted.
 */
#include "Param/dialogs/CInputDialog.h"

#include "Param/data/CData.h"
#include "Param/texts/CLan.h"
#include "Param/items/CParam.h"
#include "Param/dialogs/DialogPicture.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiRes.h"
#include "Param/texts/UnitStruct.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/menu/CHostWindow.h"
#include "Param/screen/UiFont.h"

#include <QLineEdit>
#include <QPainter>
#include <cfloat>

namespace {

// Cells count from 0, so this is the sixth, which matches F6 in Operation.
constexpr int ReturnCell = 5;

// Text 96 ends in a colon in most languages; the range line shows one colon
// in every language.
QString RangeLine(const QString& range) {
    QString head = QString::fromUtf8(*CLan::TStr(TXT_RANGE));
    // 0xFF1A is the full-width colon of East Asian text.
    if (!head.endsWith(':') && !head.endsWith(QChar(0xFF1A))) head += ':';
    return head + range;
}

}  // namespace

// The dialog keeps a pointer to data, which must outlive it. Value starts at DBL_MIN, a tiny
// positive number, so that 0 and negative entries still count as accepted.
CInputDialog::CInputDialog(QWidget* parent, CData& data, QByteArray& title)
    : QDialog(parent), SelUint(-1), Value(DBL_MIN), m_field(new QLineEdit(this)), m_data(&data) {
    const QFont font = UiFont::Make("arial", 18, QFont::Light);
    setFont(font);
    const CImgLocation& rec = UiRes[0].img[UI_INPUT_DIALOG];
    QPixmap picture = DialogPicture::Load(rec.image, QSize(400, 124));
    const int w = picture.width();
    {
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(RGB::rgb(Qt::white));
        p.drawText(QRect(20, 1, w, 36), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(title));
        // The range is painted once, so later changes of the limits do not show in an open dialog.
        p.drawText(QRect(20, 80, w, 36), Qt::AlignLeft | Qt::AlignVCenter, RangeLine(data.GetRangeStr()));
    }
    DialogPicture::Apply(this, picture, DialogPicture::Mask(rec.image2, picture.size()));
    m_field->setStyleSheet(
        "QLineEdit{font-size:24px;background:rgb(255,255,255,30);color:rgb(55,100,255);"
        "border:1px solid rgb(155,200,33,50);border-radius:5px;selection-color:pink}");
    // The field takes no focus because its text is changed by Operation alone.
    m_field->setFocusPolicy(Qt::NoFocus);
    m_field->move(20, 50);
    m_field->resize(w - 40, 30);
    m_field->show();
    m_field->end(false);
    if (CHostWindow* ui = MenuRegistry::MainUI()) {
        ui->KeyFilter = [this](int ch, KBD_KEY key) { return Operation(ch, key); };
        ui->MenuFilter = [this](QWidget* wd, int n, QColor c) { ShowMenu(wd, n, c); };
    }
}

CInputDialog::~CInputDialog() {
    // The filters capture this, so they must be gone before the dialog is.
    if (CHostWindow* ui = MenuRegistry::MainUI()) {
        ui->ClearKeyFilter();
        ui->ClearMenuFilter();
    }
}

QString CInputDialog::Text() const { return m_field->text(); }

void CInputDialog::Append(const QString& text) {
    m_field->end(false);
    m_field->insert(text);
}

RUN_INFO CInputDialog::Operation(int, KBD_KEY key) {
    const QString text = m_field->text();
    if (key >= KEY_0 && key <= KEY_9) {
        // The setting decides which digits it takes; a bit mask, for instance, admits only 0 and
        // 1.
        if (m_data->KeyFilter(key)) Append(QString(QChar('0' + (key - KEY_0))));
    } else if (key == KEY_DOT) {
        if (m_data->KeyFilter(key) && !text.contains('.')) Append(".");
    } else if (key == KEY_SIGN) {
        // The sign toggles at any point of the entry: 12 becomes -12, then 12 again.
        if (m_data->KeyFilter(key)) m_field->setText(text.startsWith('-') ? text.mid(1) : "-" + text);
    } else if (key == KEY_LEFT) {
        if (!text.isEmpty()) m_field->setText(text.left(text.size() - 1));
    } else if (key >= KEY_F1 && key <= KEY_F5) {
        UnitKey(key - KEY_F1);
    } else if (key == KEY_F6 || key == KEY_OK) {
        // Value is still DBL_MIN here, so GetStr returns false.
        close();
    }
    return RUN_OK;
}

void CInputDialog::UnitKey(int row) {
    const UnitStruct* table = nullptr;
    int rows = 0;
    // GetUintStruct fills in rows, so it has to run before row is compared. A row without a label
    // is refused, just as ShowMenu leaves its cell blank.
    if (!CData::GetUintStruct(&table, rows, m_data->Uint()) || row >= rows || !table[row].label ||
        !*table[row].label)
        return;
    const UnitStruct& unit = table[row];
    const QString text = m_field->text();
    switch (m_data->Radix()) {
    case 10:
        // A positive preset replaces whatever was typed. Otherwise 2.5 with a scale of 1000 gives
        // 2500, and text that is no number, the empty field included, gives 0.
        Value = unit.preset > 0 ? unit.preset : text.toDouble() * unit.scale;
        break;
    case 16:
        Value = text.toInt(nullptr, 16) * unit.scale;
        break;
    case 2: {
        double bits = 0;
        // Bits are read from the left over the full digit count, with missing ones taken as 0: 101
        // with 4 digits runs through 1, 2, 5 and ends at 10. The unit's scale is not applied.
        for (int i = 0; i < m_data->Digits(); ++i) bits = bits * 2 + (i < text.size() && text.at(i) == '1' ? 1 : 0);
        Value = bits;
        break;
    }
    default:
        break;
    }
    SelUint = unit.type;
    close();
}

bool CInputDialog::GetStr(double& value) {
    // On failure value is overwritten with DBL_MIN, so callers must test the result before using
    // it.
    value = Value;
    return Value != DBL_MIN;
}

void CInputDialog::ShowMenu(QWidget* widget, int n, QColor color) {
    const UnitStruct* table = nullptr;
    int rows = 0;
    if (!CData::GetUintStruct(&table, rows, m_data->Uint())) return;
    for (int i = 0; i < rows; ++i) ShowName(widget, n, color, i, QString::fromUtf8(table[i].label ? table[i].label : ""));
    ShowName(widget, n, color, ReturnCell, QString::fromUtf8(*CLan::TStr(TXT_RETURN)));
}

void CInputDialog::ShowName(QWidget* widget, int, QColor color, int cell, QString text) {
    // Empty captions draw nothing, and cells outside 0 to 5 have no place in the menu.
    if (text.isEmpty() || cell < 0 || cell > 5) return;
    QPainter p(widget);
    p.setFont(CParam::CaptionFont(widget->font(), text));
    p.setPen(RGB::rgb(color));
    p.drawText(CParam::MenuRect(cell, CParam::AREA_CELL, 50), Qt::AlignHCenter | Qt::AlignVCenter, text);
}

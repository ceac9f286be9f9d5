/*
 * Draws a help window from a picture, with the title painted in once and a label for the changing
 * body. Text reaches the label through the two-argument UpdateDisp, which needs the window shown
 * and the lock free, then takes the lock. The lock is static, so all instances share it, and
 * release hides the window without freeing it.
 */
#include "Param/dialogs/CHelp.h"

#include "Param/dialogs/DialogPicture.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiFont.h"

#include <QLabel>
#include <QPainter>

bool CHelp::lock = false;

namespace {

constexpr const char* kPicture = "/home/images/Help.png";
constexpr const char* kMask = "/home/images/HelpMask.png";
constexpr int kFontPoints = 18;
constexpr int kFontWeight = 25;
constexpr int kTitleHeight = 36;
const QRect kBodyMargins(11, 40, 22, 46);  // left, top; width and height given up

}  // namespace

CHelp::CHelp(QWidget* parent, CH_Num ch, const _MenuTEXT* text) : CParamLabel(ch, text, 0), QWidget(parent) {
    hide();
    const QFont font = UiFont::Sized(parent ? parent->font() : QWidget::font(), kFontPoints, kFontWeight);
    setFont(font);
    QPixmap picture = DialogPicture::Load(kPicture);
    {
        // The title stays in the language of the start-up.
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(QColor(RGB::rgb(Qt::white)));
        painter.drawText(QRect(0, 0, picture.width(), kTitleHeight), Qt::AlignCenter, QString::fromUtf8(GetName()));
    }
    // The painter's block has ended by here, so drawing on the picture is finished before it is
    // used.
    DialogPicture::Apply(this, picture, DialogPicture::Mask(kMask, picture.size()));
    m_label = new QLabel(this);
    // A widget of 300 by 200 gets a label of 278 by 154, which leaves 11 pixels at the right and 6
    // at the bottom.
    m_label->setGeometry(kBodyMargins.left(), kBodyMargins.top(), width() - kBodyMargins.width(),
                         height() - kBodyMargins.height());
    m_label->setFont(font);
    m_label->setStyleSheet("background:rgb(0,0,0,0);color:rgb(255,255,255);");
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignTop);
}

void CHelp::init() {
    // Showing comes first, because UpdateDisp drops its text while the window is hidden.
    Show();
    UpdateDisp();
}

void CHelp::release() {
    Hide();
    hide();
}

void CHelp::UpdateDisp(QByteArray name, QByteArray help) {
    // A hidden window returns before taking the lock, so the next update after showing it can
    // still get in.
    if (isHide() || lock) return;
    lock = true;
    m_label->setText(QString::fromUtf8(name + "\n    " + help));
    show();
}

void CHelp::UpdateDisp() {
    if (CParam* focused = CParam::ActiveParam) UpdateDisp(QByteArray(focused->GetName()), QByteArray(focused->GetHelp()));
}

QString CHelp::Text() const { return m_label->text(); }

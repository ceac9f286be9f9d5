#pragma once
#include "core/record/CH_Num.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

class CParam;

// One value field beside the wave area: the bound item's label at the left,
// its value at the right, and an optional highlighted span (the digit under
// the item's cursor) on a blue box. It takes no input; it only draws what its
// item gives it.
class MyLineEdit : public QWidget {
    Q_OBJECT
public:
    // The label's box; the value starts at the text rectangle's left edge,
    // and a label keeps at least the gap before it.
    static constexpr int kLabelLeft = 5, kLabelWidth = 100, kLabelGap = 4;

    MyLineEdit(QWidget* parent, QFont& font);
    explicit MyLineEdit(QWidget* parent);

    void setname(QString label);
    void setText(const QString& text, int start, int length);
    void setSelect(int start, int length);
    void setTextRect(int x, int y, int width, int height);
    QRect textRect() const { return m_textRect; }

    bool SetOwner(CParam* owner);
    bool IsOwner(CParam* owner) const { return m_owner == owner; }
    CParam* Owner() const { return m_owner; }
    void SetAID(int* activeRow) { m_activeRow = activeRow; }
    void SetID(int row) { m_row = row; }
    int Row() const { return m_row; }
    void Hide() { hide(); }
    void Move();
    void Move(CH_Num column, int row);

    void setStyle(bool active);
    void setNormalStyle();
    void setActiveStyle();
    bool IsActiveStyle() const { return m_activeStyle; }
    void Show();
    void Show(bool active);

    QString Label() const { return m_label; }
    QString Text() const { return m_text; }
    int SpanStart() const { return m_spanStart; }
    int SpanLength() const { return m_spanLength; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void init(QWidget* parent);
    CH_Num Page() const;

    QRect m_textRect;
    int* m_activeRow = nullptr;
    CParam* m_owner = nullptr;
    int m_row = 0;
    bool m_activeStyle = false;
    QString m_label;
    QString m_text;
    int m_spanStart = 0;
    int m_spanLength = 0;
};

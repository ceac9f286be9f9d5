#pragma once
#include "Param/menu/KBD_KEY.h"
#include "Param/menu/RunInfo.h"

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QString>

class CData;
class QLineEdit;

// The entry dialog of a value item: the user types a number and ends it with
// a unit soft key (F1 to F5, the rows of the value's unit table), which turns
// it into base units and closes the dialog; F6 and OK close without a value.
// The constructor routes the main window's key and menu filters to the
// dialog; the destructor clears both.
class CInputDialog : public QDialog {
    Q_OBJECT
public:
    CInputDialog(QWidget* parent, CData& data, QByteArray& title);
    ~CInputDialog() override;

    RUN_INFO Operation(int channel, KBD_KEY key);
    // The accepted value; false when nothing was accepted.
    bool GetStr(double& value);
    void ShowMenu(QWidget* widget, int n, QColor color);
    void ShowName(QWidget* widget, int n, QColor color, int cell, QString text);

    QString Text() const;

    int SelUint;   // UintType of the chosen unit row; -1 until one is chosen
    double Value;  // in base units; DBL_MIN while nothing was accepted

private:
    void UnitKey(int row);
    void Append(const QString& text);

    QLineEdit* m_field;
    CData* m_data;
};

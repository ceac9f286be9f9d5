/*
 * Stands in the menu as a caption or button with a single int, which only the int overloads read
 * and write; the other value operations report success and change nothing.
 */
#include "Param/items/CParamLabel.h"

#include "Param/fields/MyLineEdit.h"

CParamLabel::CParamLabel(CH_Num ch, const _MenuTEXT* text, int value) : CParam(ch, text), m_value(value) {}
CParamLabel::CParamLabel() = default;

RUN_INFO CParamLabel::SetValueAndUint(UintType, double) { return RUN_OK; }
RUN_INFO CParamLabel::GetDispMode(UintType&) { return RUN_OK; }
RUN_INFO CParamLabel::ChangeValue(int) { return RUN_OK; }
RUN_INFO CParamLabel::SetValue(char*) { return RUN_OK; }

RUN_INFO CParamLabel::SetValue(int value) {
    m_value = value;
    return RUN_OK;
}

RUN_INFO CParamLabel::SetValue(double) { return RUN_OK; }

RUN_INFO CParamLabel::GetValue(int& value) {
    value = m_value;
    return RUN_OK;
}

// The argument is left untouched despite RUN_OK, so the caller must set it beforehand.
RUN_INFO CParamLabel::GetValue(double&) { return RUN_OK; }
RUN_INFO CParamLabel::CheckRange() { return RUN_OK; }
RUN_INFO CParamLabel::CheckRange(double&) { return RUN_OK; }
RUN_INFO CParamLabel::CheckRange(int&) { return RUN_OK; }
RUN_INFO CParamLabel::Execute() { return RUN_OK; }

RUN_INFO CParamLabel::Onkey(KBD_KEY, int) {
    // Any key sets this, and it stays 1 until SetValue(int) changes it.
    m_value = 1;
    return RUN_NOT_HANDLED;
}

RUN_INFO CParamLabel::Add(CParam*, int) { return RUN_OK; }

int CParamLabel::ShowParam(MyLineEdit* field, int, const char* label) {
    // A null label keeps the field's present caption.
    if (label) field->setname(QString::fromUtf8(label));
    field->setText(QString::fromUtf8(GetName()), 0, 0);
    return 0;
}

QString CParamLabel::GetParamStr() { return QString::fromUtf8(GetName()); }
CData* CParamLabel::GetData() { return nullptr; }

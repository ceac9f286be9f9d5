#pragma once
#include "Param/items/CParamLabel.h"

#include <QString>

// The address editor of the LAN set-up: a fixed NNN.NNN.NNN.NNN text with a
// cursor. OK toggles the edit mode; in it digits replace the character under
// the cursor and the knob steps it. Refuses keys while a LAN PC link holds
// the editors (CSG::IsLanIPLock).
class CIPEdit : public CParamLabel {
public:
    CIPEdit(CH_Num ch, const _MenuTEXT* text);

    RUN_INFO Onkey(KBD_KEY key, int count) override;
    int ShowParam(QPainter* painter, QRect& rect, int flags, const char* text) override;
    QString GetParamStr() override;
    int Size() override;
    // A text that is not in the editor's strict form edits as all zeros.
    virtual void SetParamStr(QString text);
    virtual int at();
    virtual void at(int index);

    bool Editing() const { return m_edit; }

    using CParamLabel::ShowParam;

    static constexpr const char* kZeroAddress = "000.000.000.000";
    static constexpr const char* kZeroMac = "00:00:00:00:00:00";

protected:
    CIPEdit(CH_Num ch, const _MenuTEXT* text, bool mac);
    char Separator() const { return m_mac ? ':' : '.'; }
    // Moves the cursor one character, skipping separators; stays at the ends.
    void Step(int direction);
    // Replaces a group above 255 by 255; false then, or when a group is not
    // followed by a point.
    bool CheckStr();

    QString m_str;
    int m_cursor = 0;
    bool m_edit = false;
    bool m_mac = false;
};

#pragma once
#include "Param/items/CParamDouble.h"

#include <QLine>

// The start-phase item of the basic-wave groups (degrees). While selected it
// marks the phase over the channel's preview: a double arrow from the left
// end for a phase up to 0, from the right end for a positive one, over that
// share of the preview's width.
class CPhase : public CParamDouble {
public:
    CPhase(CH_Num ch, const _MenuTEXT* text, double& setting, UintType type, int digits, double min, double max,
           double resolution);
    ~CPhase() override;

    void DrawIndicator(QPaintDevice* device) override;

    // The arrow of a phase on the channel's preview, from its anchored end;
    // phases beyond a full turn are brought back by whole turns first.
    static QLine Arrow(CH_Num ch, double phase);
};

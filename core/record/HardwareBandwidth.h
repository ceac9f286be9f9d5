#pragma once

// Limits of the running bandwidth model, found from the gadget device node.
struct _HardwareBandwidth {
    double MaxSineFre;
    double MaxSquareFre;
    double MaxPulseFre;
    double MaxRampFre;
    double MaxHarmonicFre;
    double MaxArbFre;
    double MinEdgeTime;  // s: pulse edges and the band-limited square
    double MaxEdgeTime;  // s: upper bound of the pulse edge times
    char DevPath[64];    // PC-link device node
    char Tag[64];        // model tag, e.g. "DDS200M"
};

extern _HardwareBandwidth Bandwidth;

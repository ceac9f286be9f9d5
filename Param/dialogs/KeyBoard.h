#pragma once
#include <QRect>

// One key of a keyboard picture: its place inside the picture and the
// characters it types in lower and upper case.
struct SKeyRect {
    int x, y, width, height;
    char lower, upper;
};

// Codes of the text keyboard's special keys.
constexpr unsigned char KeyCapsCode = 0xFE;
constexpr unsigned char KeyDeleteCode = 0xFD;
constexpr unsigned char KeyLineFeedCode = 0x0A;

// The key tables and the state shared by all on-screen keyboards (only one
// is open at a time): the caps state and the Type item's selection.
class KeyBoard {
public:
    // Types: 0 decimal (no selectable keys), 1 hexadecimal, 2 characters.
    static QRect Rect(int type, int index);
    static int Size(int type);
    unsigned char KeyValue(int type, int index) const;
    void SetCapsStatus(bool on) { caps = on; }
    bool Caps() const { return caps; }

    bool caps = false;
    int sel = 0;
};

extern KeyBoard KBoard;

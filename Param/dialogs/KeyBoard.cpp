/*
 * Maps key indexes of the on-screen keyboards to places and characters. Rect and KeyValue both
 * look an index up in the same row tables, so the highlight and the typed character cannot drift
 * apart.
 */
#include "Param/dialogs/KeyBoard.h"

KeyBoard KBoard;

namespace {

constexpr int KeyW = 32, KeyH = 45, Pitch = 34;

struct Row {
    int first, count, x, y;
    const char* lower;
    const char* upper;
};

// The rows of each picture; the text keyboard's last row starts with caps
// and ends with delete and line feed.
const Row HexRows[] = {{0, 8, 14, 66, "12345678", "12345678"}, {8, 8, 14, 113, "90ABCDEF", "90ABCDEF"}};
// Spelled out as single characters because the special keys have codes instead of letters.
const char TextLast[] = {char(KeyCapsCode), 'z', 'x', 'c', 'v', 'b', 'n', 'm', char(KeyDeleteCode), char(KeyLineFeedCode), 0};
const char TextLastUp[] = {char(KeyCapsCode), 'Z', 'X', 'C', 'V', 'B', 'N', 'M', char(KeyDeleteCode), char(KeyLineFeedCode), 0};
const Row TextRows[] = {{0, 10, 9, 71, "1234567890", "1234567890"},
                        {10, 10, 9, 118, "qwertyuiop", "QWERTYUIOP"},
                        {20, 9, 26, 165, "asdfghjkl", "ASDFGHJKL"},
                        {29, 10, 9, 212, TextLast, TextLastUp}};

template <int N>
bool Find(const Row (&rows)[N], int index, SKeyRect& key) {
    for (const Row& r : rows)
        if (index >= r.first && index < r.first + r.count) {
            const int i = index - r.first;
            // Index 21 of the text keyboard is the second key of the third row: x = 26 + 34 = 60,
            // y = 165, typing s or S.
            key = {r.x + Pitch * i, r.y, KeyW, KeyH, r.lower[i], r.upper[i]};
            return true;
        }
    return false;
}

bool Key(int type, int index, SKeyRect& key) {
    if (type == 0) return false;
    return type == 1 ? Find(HexRows, index, key) : Find(TextRows, index, key);
}

}  // namespace

// Must equal the sum of the row counts: 8 + 8 = 16 and 10 + 10 + 9 + 10 = 39.
int KeyBoard::Size(int type) { return type == 0 ? 0 : type == 1 ? 16 : 39; }

QRect KeyBoard::Rect(int type, int index) {
    SKeyRect key;
    return Key(type, index, key) ? QRect(key.x, key.y, key.width, key.height) : QRect();
}

unsigned char KeyBoard::KeyValue(int type, int index) const {
    SKeyRect key;
    // 0xFF means no key, so no table may use it as a code.
    if (!Key(type, index, key)) return 0xFF;
    return static_cast<unsigned char>(type == 1 || caps ? key.upper : key.lower);
}

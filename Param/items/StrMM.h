#pragma once

// A choice entry handed to a constructor: a language text slot and the value
// the entry stands for.
struct StrMM {
    StrMM(char const** text, int value) : text(text), value(value) {}
    char const** text;  // dereferenced at each use
    int value;
};

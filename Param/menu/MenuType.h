#pragma once
#include <QFlags>

// Kind of a menu node. Some tests compare the whole value, others single bits.
enum MenuType : unsigned int {
    MT_NULL = 0,                // blank cell, never drawn or selected
    MT_ITEM = 0x1,              // plain item
    MT_PAIRED = 0x2,            // with MT_DOUBLELINE: paired editor
    MT_FLOAT = 0x4,             // floating-point editor
    MT_COMPOSITE = 0x8,         // with MT_DOUBLELINE: composite editor
    MT_INT = 0x20,              // integer editor
    MT_MENU = 0x100,
    MT_DIR = 0x200,             // its soft key opens it as the active menu
    MT_DOUBLELINE = 0x400,      // two-line item
    MT_POPLIST = 0x800,         // choice of three or more, chosen from a pop-up list
    MT_TOGGLE = 0x1000,         // choice of fewer than three, toggled in place
    MT_TDF = 0x2000,            // arbitrary-wave file browser (always with MT_DIR)
    MT_USER = 0x4000,           // user shortcut
    MT_TOP = 0x40000000,        // function group (always with MT_DIR)
    MT_RETURN = 0x80000000,     // return button; no item of the system has it

    MT_DIRMENU = MT_MENU | MT_DIR,                        // 0x300, members in a pop-up list
    MT_PAIRED_EDIT = MT_DOUBLELINE | MT_FLOAT | MT_PAIRED,    // 0x406
    MT_COMPOSITE_EDIT = MT_DOUBLELINE | MT_COMPOSITE,       // 0x408
    MT_DOUBLELINE_DIR = MT_DOUBLELINE | MT_DIR,           // 0x600, user-key set-up row
    MT_TDF_DIR = MT_TDF | MT_DIR,                         // 0x2200
    MT_GROUP = MT_TOP | MT_DIR,                           // 0x40000200
};
Q_DECLARE_FLAGS(MenuTypes, MenuType)
Q_DECLARE_OPERATORS_FOR_FLAGS(MenuTypes)

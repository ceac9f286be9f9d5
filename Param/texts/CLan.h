#pragma once
#include "Param/menu/RunInfo.h"

#include <qcontainerfwd.h>

class QFileInfo;
class QString;

// The text store: one pool of zero-terminated UTF-8 texts of the current
// language and one table of text slots pointing into it (or at the empty
// text). Holders keep slot addresses and read the slot at each use, so a
// language switch changes every text in place.
constexpr int LanMemSize = 51200;
constexpr int LanShortCount = 167;  // slots 0-166, LAN_INDEX
constexpr int LanMenuCount = 174;   // MSTR_INDEX, three slots each
constexpr int LanMapCount = LanShortCount + 3 * LanMenuCount;  // 689

// Short text index 0-166; the texts are those of the English table. The
// slots that code names on their own; lists are reached from their first.
enum LAN_INDEX {
    LAN_INDEX_FIRST = 0,
    TXT_OK = 17,                 // "Ok"
    TXT_CANCEL = 18,             // "Cancel"
    TXT_RETURN = 19,             // "Return "
    TXT_ON = 22,                 // "On"
    TXT_OFF = 23,                // "Off"
    TXT_POINTS = 24,             // "Points"
    TXT_INVERSION = 25,          // "Inversion"
    TXT_N_CYCLES = 39,           // "N Cyc"
    TXT_INFINITE = 40,           // "Infinite"
    TXT_GATED = 41,              // "Gated"
    TXT_KEYBOARD_DECIMAL = 74,   // "Decimal", then "HexaDEC" and "Character"
    TXT_RANGE = 96,              // "Range:"
    TXT_PLEASE_INPUT = 97,       // "Please input "
    TXT_ERROR_FIRST = 99,        // RUN_INFO 1 "The set value is invalid." ... 8
    TXT_WAVEFORM_LIMITED = 105,  // "Waveform is limited."
    TXT_FILE_ERROR = 106,        // "The file data or parameter errors."
    TXT_IN_10M = 128,            // "In 10M"
    TXT_EXT_10M = 129,           // "Ext 10M"
    TXT_DHCP = 133,              // "DHCP"
    TXT_MANUAL = 134,            // "Mannal"
    TXT_MESSAGE = 135,           // "Message"
    TXT_RESTORE_FACTORY = 136,   // "Whether to restore the factory settings?"
    TXT_EXT_CLOCK_INVALID = 137, // "The external clock input is invalid."
    TXT_CARRIER_AM = 138,        // first of the carrier rules, AM ... Infinite burst (153)
    TXT_SHOT_STORED_HERE = 154,  // "Screenshot stored to the machine."
    TXT_SHOT_STORED_DISK = 155,  // "Screenshot been stored in the external memory."
    TXT_SAVED_HERE = 156,        // "It has been saved to the machine."
    TXT_SAVED_DISK = 157,        // "It has been stored in the external memory."
    TXT_MODEL_MISMATCH = 158,    // "Warning: software and models do not match!"
    TXT_CHANNEL_LOAD = 159,      // "Channel load, please check the device connection!."
    TXT_SOFTWARE_VERSION = 160,  // "Software Version: "
    TXT_HARDWARE_VERSION = 161,  // "Hardware Version: "
    TXT_LOGIC_VERSION = 162,     // "Logical  Version: "
    TXT_SERIAL_NUMBER = 163,     // "Serial Number: "
    TXT_GETTING_IP = 164,        // "Getting IP ..."
    TXT_LOADING_TMC = 165,       // "Loading TMC driver..."
    TXT_UNLOADING_TMC = 166,     // "Unloading TMC driver..."
    LAN_INDEX_LAST = LanShortCount - 1
};
// Menu text index 0-173.
enum MSTR_INDEX { MSTR_INDEX_FIRST = 0, MSTR_INDEX_LAST = LanMenuCount - 1 };

// Addresses of the three slots of one menu text.
struct _MenuTEXT {
    const char** name;   // soft-key label, may hold a line break
    const char** alias;  // one-line name for titles and value fields
    const char** help;
};

extern char LanMem[LanMemSize];
extern const char* LanMemMap[LanMapCount];
extern _MenuTEXT MenuTxt[LanMenuCount];

class CLan {
public:
    // The one empty text, outside the pool; cleared slots point here.
    static const char* const EmptyText;

    static const char** TStr(LAN_INDEX i);
    static const char** TStrForMap(const char** map, LAN_INDEX i);
    static const _MenuTEXT* MStr(MSTR_INDEX i);
    static _MenuTEXT* MStrForMap(const char** map, _MenuTEXT* record, MSTR_INDEX i);
    // Prompt slot of a RUN_INFO code: slot 0 below 1, else slot 98 + code.
    static const char** GetErroStr(RUN_INFO code);
    static void ClearLanMap(const char** map, int count);

    void InitMemHead(char* pool);
    const char* AddOneStr(const char** map, int index, const char* text);
    void SetLanguage(int index, const char* text);
    void SetMSTR(int i, const char* name, const char* alias, const char* help);
    int MemValidSize() const;

    // Built-in tables: each fills the store with its language and writes its pack.
    void MakeLPKEnglish();
    void MakeLPKChinese();
    void MakeLPKChineseTraditional();
    void MakeLPKKorean();

    // Writes a pack of the filled store: map[0..count) pointing into pool.
    static void MakeLPK(const QString& path, const char* extra, const char** map, int count, const char* pool,
                        int usedSize);
    // Reads and checks a pack into pool and map; true when the pack was taken.
    static bool LoadLPK(const QString& path, const char** map, int count, char* pool, int capacity);
    // The packs of "/home/Language/" by name with case ignored: the position
    // in this list is the language setting's value.
    static QList<QFileInfo> PackFiles();
    // Builds the store: writes the built-in packs first when asked, then loads
    // the pack the language setting selects, else a built-in table.
    void InitLanguage(bool writePacks);
    void InitLanguage(bool writePacks, int language);

    char* memHead;
    char* memPos;
};

// Program messages on any bytes, through the parser layer into handlers that
// read every kind of program data and reply with every writer.
#include "remote/scpi/parser/ScpiParser.h"

#include <cstdint>
#include <cstring>

namespace {

const scpi_unit_def_t kUnits[] = {{"V", 1, 1}, {"kHZ", 7, 1e3}, {"MIN", 10, 60}, {nullptr, 0, 0}};
// "5MIN" also reads as a number with the unit MIN from kUnits, so the same text suits both the
// choice and the number readers.
const scpi_choice_def_t kChoice[] = {{"CLOSe", 0}, {"5MIN", 1}, {"PN7", 2}, {nullptr, 0}};

scpi_result_t ReadAll(scpi_t* c) {
    int32_t numbers[2];
    // Two slots, for the pattern in kTable with two '#'; 1 stands in for a number left out.
    SCPI_CommandNumbers(c, numbers, 2, 1);
    for (int i = 0; i < 8; ++i) {
        bool b;
        int32_t n;
        double d;
        scpi_number_t num;
        char text[8];
        const char* p;
        size_t len;
        // The command's tag picks the first reader and the loop goes once round the other seven:
        // tag 6 runs cases 6, 7, 0 and on to 5. So the same parameters meet different readers
        // under different commands. Results are ignored, and a failed read does not stop the next.
        switch ((SCPI_CmdTag(c) + i) % 8) {
        case 0: SCPI_ParamBool(c, &b, false); break;
        case 1: SCPI_ParamInt(c, &n, false); break;
        case 2: SCPI_ParamDouble(c, &d, false); break;
        case 3: SCPI_ParamNumber(c, kChoice, &num, false); break;
        case 4: SCPI_ParamChoice(c, kChoice, &n, false); break;
        case 5: SCPI_ParamCopyText(c, text, sizeof text, &len, false); break;
        case 6: SCPI_ParamCharacters(c, &p, &len, false); break;
        default: SCPI_ParamArbitraryBlock(c, &p, &len, false); break;
        }
    }
    return SCPI_RES_OK;
}

scpi_result_t Reply(scpi_t* c) {
    SCPI_ResultInt(c, SCPI_CmdTag(c));
    SCPI_ResultScientific(c, 1e300);
    SCPI_ResultArbitraryBlock(c, "ab", 2);
    SCPI_ResultBool(c, true);
    return SCPI_RES_OK;
}

// For ReadAll the last column is the reader to begin with; Reply sends it back as its integer.
const scpi_command_t kTable[] = {
    {"*IDN?", Reply, 0},          {"CHANnel#:BASe:FREQuency", ReadAll, 0}, {"CHANnel#:HARMonic:ORDer#:PHASe", ReadAll, 1},
    {"SYSTem:BEEP", ReadAll, 2},  {"SYSTem:BEEP?", Reply, 3},             {"KEY:NUM0", ReadAll, 4},
    {"KEY:CH1:LOCK", ReadAll, 5}, {"WARB#:CARRier", ReadAll, 6},          {"FACTORY:MIS:SN", ReadAll, 7},
    {nullptr, nullptr, 0},
};

size_t gOut = 0;
const scpi_interface_t kInterface = {
    [](scpi_t*, int_fast16_t) { return 1; },
    [](scpi_t*, const char*, size_t n) { gOut += n; return n; },
    nullptr, nullptr, nullptr,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static because the context keeps using this buffer after SCPI_Init, which runs once for the
    // whole process.
    static scpi_t context;
    static char buffer[256];
    static const bool init = [] {
        SCPI_Init(&context, kTable, &kInterface, kUnits, "M", "P", "S", "V", buffer, sizeof buffer);
        return true;
    }();
    (void)init;
    // The cap is still 16 times the buffer's 256 bytes, so input too long for the buffer occurs
    // too.
    SCPI_Input(&context, reinterpret_cast<const char*>(data), int(size > 4096 ? 4096 : size));
    // The whole input once more without the size limit of the input buffer.
    SCPI_Parse(&context, reinterpret_cast<const char*>(data), size);
    return 0;
}

/*
 * Runs a line-based register console on its own thread: a fixed start line goes through the same
 * parser as typed input, then lines are read until a result is negative. Each line passes from
 * GetUserTerminalInput through analysis to analysisCMD, which checks one bracketed command and
 * hands it to Execute. The parsing functions share a cursor that moves past what they consume, so
 * several commands can stand on one line. A positive result goes on with the line, zero ends the
 * line and a negative one ends the console.
 */
#include "shell/menus/CTerminal.h"

#include "BuildStamp.h"
#include "core/hw/CSetParam.h"
#include "platform/seams/Clock.h"

#include <cctype>
#include <cstring>

namespace {

constexpr const char kStartLine[] = "[r,0,215,4][r,1,215,4]";
constexpr int kHandTypedMs = 49;  // a slower line was typed, not pasted
constexpr int kMaxBytes = 8;
constexpr int kMaxDigits = 16;    // a 64-bit value
constexpr unsigned kChannels = 2;

bool Skipped(char c) { return c == ' ' || c == '\t' || c == '-'; }

bool Same(char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

CTerminal::CTerminal(FILE* in, FILE* out) : m_in(in), m_out(out) {}

void CTerminal::run() {
    std::fprintf(m_out, "\nSoftware built on :\n                %s\n                %s\n\n", WAVEGEN_BUILD_DATE,
                 WAVEGEN_BUILD_TIME);
    // The parser works on a char* cursor, so the constant line is copied into a writable buffer
    // first.
    char start[sizeof kStartLine];
    std::memcpy(start, kStartLine, sizeof kStartLine);
    char* cursor = start;
    analysis(&cursor, 0);
    tip();
    int result;
    while ((result = GetUserTerminalInput()) >= 0) {
    }
    // At the end of the input the console stops and the instrument runs on.
    if (result == kInputEnded) return;
    // Only the -1 of the exit command is left here.
    emit SendSignals(-1);
}

void CTerminal::tip() {
    std::fprintf(m_out, "\n\nplease input param:[w/r, ch, fpgaAddr(0x), byteNum, value/NULL] ...\n");
    std::fflush(m_out);
}

int CTerminal::GetUserTerminalInput() {
    std::memset(mem, 0, sizeof mem);
    const int64_t t0 = Clock::NowMs();
    if (!std::fgets(mem, sizeof mem, m_in)) return kInputEnded;
    const size_t length = std::strlen(mem);
    // At most 1023 characters fit, so a missing newline means a longer line or the last one of the
    // input. Undrained, the tail would be read as a line of its own.
    if (length > 0 && mem[length - 1] != '\n') {
        // The rest of a longer line is dropped.
        int c;
        while ((c = std::fgetc(m_in)) != EOF && c != '\n') {
        }
    }
    mem[std::strcspn(mem, "\r\n")] = '\0';
    const int64_t waited = Clock::NowMs() - t0;
    // An empty typed line only brings the prompt back; an empty pasted one goes on below and still
    // counts as a line.
    if (waited > kHandTypedMs && mem[0] == '\0') {
        tip();
        return 0;
    }
    if (waited > kHandTypedMs) {
        Clock::SleepMs(1000);
        // A typed line restarts the numbering, so a pasted block whose first line was waited for
        // is numbered 0, 1, 2 and so on.
        m_line = 0;
        std::fprintf(m_out, "\n\nExecutive Command:\n");
    } else {
        Clock::SleepMs(10);
    }
    char* cursor = mem;
    const int result = analysis(&cursor, m_line);
    ++m_line;
    std::fflush(m_out);
    emit SendSignals(1);
    return result;
}

int CTerminal::analysis(char** cursor, int line) {
    int result;
    do {
        // An error returns 0 and so drops the rest of the line: in "[r,0,215,4][x][r,1,215,4]" the
        // third command is not run.
        result = analysisCMD(cursor, line);
    } while (result > 0);
    return result;
}

// Skips blanks, tabs and dashes before each character and ignores case. On a mismatch the cursor
// has passed the skipped characters only, so analysisCMD can try 'w' where 'r' failed.
bool CTerminal::findChar(char** cursor, char c, char next) {
    char* p = *cursor;
    while (Skipped(*p)) ++p;
    *cursor = p;
    if (*p == '\0' || !Same(*p, c)) return false;
    ++p;
    if (next != 0) {
        while (Skipped(*p)) ++p;
        if (*p == '\0' || !Same(*p, next)) return false;
        ++p;
    }
    *cursor = p;
    return true;
}

// Reads hexadecimal: "215," gives 0x215. A comma is consumed but another end character is left, so
// the ']' is still there for findChar. An empty field gives 0 with ok set; a bad character clears
// ok and leaves the cursor on it.
uint64_t CTerminal::strToValue(char** cursor, char end, int* ok) {
    char* p = *cursor;
    while (*p == ' ') ++p;
    uint64_t value = 0;
    int digits = 0;
    *ok = 0;
    for (;; ++p) {
        if (*p == ',') {
            ++p;
            break;
        }
        if (*p == '\0' || *p == end) break;
        if (*p == '-') continue;
        const int d = HexDigit(*p);
        // More digits than 64 bits hold would wrap the value.
        if (d < 0 || ++digits > kMaxDigits) {
            *cursor = p;
            return value;
        }
        value = value * 16 + uint64_t(d);
    }
    *cursor = p;
    *ok = 1;
    return value;
}

// The state tells which step of analysisCMD failed, from 0 for the opening bracket to 6 for the
// closing one.
int CTerminal::Error(int state) {
    std::fprintf(m_out, "    error cmd,state = %d\n", state);
    return 0;
}

int CTerminal::analysisCMD(char** cursor, int line) {
    bool write = false;
    int ok = 0;
    uint64_t ch = 0, reg = 0, bytes = 0, value = 0;
    char* p = *cursor;
    while (Skipped(*p)) ++p;
    *cursor = p;
    if (*p == '\0') return 0;
    // One letter is enough, so "exit" ends the console as well.
    if (findChar(cursor, 'e', 0)) {
        std::fprintf(m_out, "%3d:", line);
        std::fprintf(m_out, "    Exit program!\n\n");
        return -1;
    }
    if (!findChar(cursor, '[', 0)) return Error(0);
    if (findChar(cursor, 'r', ',')) {
        write = false;
    } else if (findChar(cursor, 'w', ',')) {
        write = true;
    } else {
        return Error(1);
    }
    ch = strToValue(cursor, ',', &ok);
    if (!ok || ch >= kChannels) return Error(2);
    reg = strToValue(cursor, ',', &ok);
    if (!ok) return Error(3);
    bytes = strToValue(cursor, write ? ',' : ']', &ok);
    if (!ok) return Error(4);
    // The data arrays in Execute hold kMaxBytes bytes, so a larger count must stop here.
    if (bytes > kMaxBytes) {
        std::fprintf(m_out, "%3d:\n", line);
        std::fprintf(m_out, "    byteNum(%llu > 8) out of range !", (unsigned long long)bytes);
        return 0;
    }
    if (write) {
        value = strToValue(cursor, ']', &ok);
        if (!ok) return Error(5);
    }
    if (!findChar(cursor, ']', 0)) return Error(6);
    Execute(write, unsigned(ch), unsigned(reg), int(bytes), value, line);
    return 1;
}

void CTerminal::Execute(bool write, unsigned ch, unsigned reg, int bytes, uint64_t value, int line) {
    std::fprintf(m_out, "%3d:\n", line);
    if (write) {
        std::fprintf(m_out, "    Executive [w,ch%u,0x%x,0x", ch + 1, reg);
        unsigned char data[kMaxBytes];
        // The lowest byte goes first: 0x1234 with 2 bytes is stored as 34, 12 and echoed from the
        // top as 1234.
        for (int i = 0; i < kMaxBytes; ++i) data[i] = (unsigned char)(value >> (8 * i));
        for (int i = bytes - 1; i >= 0; --i) std::fprintf(m_out, "%02X", data[i]);
        std::fprintf(m_out, "]\n");
        CSetParam::SetFPGA_reg(CH_Num(ch), reg, (void*)data, unsigned(bytes));
        Clock::SleepMs(1);
        return;
    }
    std::fprintf(m_out, "    Executive [r,ch%u,0x%x,%d]", ch + 1, reg, bytes);
    unsigned char data[kMaxBytes] = {};
    CSetParam::GetFPGA_Reg(CH_Num(ch), reg, data, bytes);
    Clock::SleepMs(1);
    std::fprintf(m_out, "   read out : ");
    // Listed from index 0 up, the reverse of the write echo.
    for (int i = 0; i < bytes; ++i) std::fprintf(m_out, "%02X,", data[i]);
    std::fprintf(m_out, "\n");
}

#pragma once
#include <QThread>
#include <cstdint>
#include <cstdio>

constexpr int TERMINAL_LINE = 1024;

// The debug console on standard input: lines of "[r,ch,reg,byteNum]" and
// "[w,ch,reg,byteNum,value]" (hexadecimal) read and write FPGA registers,
// "e" ends the program. Results go to standard output.
class CTerminal : public QThread {
    Q_OBJECT
public:
    // Standard input and output unless told otherwise (tests).
    explicit CTerminal(FILE* in = stdin, FILE* out = stdout);

    void run() override;

    // Reads and runs one line: negative when the console ends (-1 exit).
    int GetUserTerminalInput();
    // All commands of a line; the last command's result.
    int analysis(char** cursor, int line);
    // One command: 1 done, 0 end of line or error, -1 exit.
    int analysisCMD(char** cursor, int line);
    static bool findChar(char** cursor, char c, char next);
    static uint64_t strToValue(char** cursor, char end, int* ok);
    void tip();

    // GetUserTerminalInput at the end of the input.
    static constexpr int kInputEnded = -2;

signals:
    // -1: close the main window; 1: a line was handled.
    void SendSignals(int signal);

private:
    int Error(int state);
    void Execute(bool write, unsigned ch, unsigned reg, int bytes, uint64_t value, int line);

    char mem[TERMINAL_LINE];  // the line buffer
    FILE* m_in;
    FILE* m_out;
    int m_line = 0;
};

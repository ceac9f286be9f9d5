#pragma once
#include <cstdio>

// The first five lines of "/home/SYSINFO": product, software, hardware and
// logic versions, and the suffix of the PC-link identification. Written once
// at start-up before the remote threads exist, only read afterwards.
constexpr int SYSINFO_LINES = 5;
constexpr int SYSINFO_SIZE = 128;
extern char SYSInfo[SYSINFO_LINES][SYSINFO_SIZE];

constexpr const char* kSysInfoPath = "/home/SYSINFO";

// Fills SYSInfo from the file; a missing file leaves it as it is.
void InitSYSInfo();
// The reader itself: five reads of at most 119 bytes each, every text cut at
// its first "\r\n"; an empty fifth entry becomes "**".
void ReadSYSInfo(FILE* file);

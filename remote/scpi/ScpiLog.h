#pragma once
#include <cstdio>

// The remote control's diagnostic lines: "[<part>-<level>] f:<function>,l:<line>,"
// and the text; the usb-ERRO and usb-WARN lines carry no place.
#define SCPI_LOG(tag, fmt, ...) std::fprintf(stderr, "[" tag "] f:%s,l:%d," fmt, __func__, __LINE__, ##__VA_ARGS__)
#define SCPI_LOG_USB(tag, fmt, ...) std::fprintf(stderr, "[" tag "]:" fmt "\n", ##__VA_ARGS__)

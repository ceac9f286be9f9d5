#pragma once
#include <QString>

// The digital output's one pattern record. It views the panel's data words
// and data length (the panel owns both); the ".ddf" loaders fill it.
struct _DArbWaveData {
    _DArbWaveData(void* words, int bytes, int& dataLength)
        : capacity(bytes / 2), buffer(static_cast<unsigned short*>(words)), length(&dataLength) {}

    unsigned char loaded = 0;  // the data came from a pattern file
    QString fileName;          // name of that file, for the panel
    int mask = 0;              // lines the preview draws
    int capacity;              // in 16-bit words
    unsigned short* buffer;
    int* length;               // in bytes
};

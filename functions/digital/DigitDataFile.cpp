/*
 * Packs a text and its format into one image and unpacks it again. Encode puts the head before the
 * text; Decode checks length, then CRC, then format, and sets the caller's format only on success.
 */
#include "functions/digital/DigitDataFile.h"

#include "core/record/CRC.h"

#include <cstring>

namespace DigitDataFile {

const char* CheckName(Check check) {
    switch (check) {
    case kAccepted: return "accepted";
    case kTooShort: return "shorter than its head";
    case kCrc: return "CRC-16";
    case kFormat: return "format";
    }
    return "unknown";
}

Check Decode(const unsigned char* bytes, size_t size, int& format) {
    if (size < kHeadSize) return kTooShort;
    DIGIT_DATA_HEAD head;
    std::memcpy(&head, bytes, sizeof head);
    // The CRC covers the text alone, so a damaged format passes here and needs the range test
    // below.
    if (CRC::CRC16(bytes + kHeadSize, unsigned(size - kHeadSize)) != head.crc) return kCrc;
    if (head.format < 0 || head.format >= kFormats) return kFormat;
    format = head.format;
    return kAccepted;
}

// The format is stored unchecked; Decode accepts only 0 to 2. An empty text gives an image of just
// the 6-byte head.
std::vector<unsigned char> Encode(const unsigned char* text, size_t size, int format) {
    DIGIT_DATA_HEAD head;
    head.crc = CRC::CRC16(text, unsigned(size));
    head.format = format;
    std::vector<unsigned char> image(kHeadSize + size);
    std::memcpy(image.data(), &head, sizeof head);
    if (size > 0) std::memcpy(image.data() + kHeadSize, text, size);
    return image;
}

}  // namespace DigitDataFile

#pragma once

// The interface font "DejaVu Sans": registered from the board's font folder
// when the file is there; otherwise the system font configuration supplies
// it (and the CJK fallback for the Chinese and Korean texts).
namespace AppFonts {

constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kFile = "/usr/lib/fonts/DejaVuSans.ttf";

// Needs the QGuiApplication. Returns false when the family is not available.
bool Register();

}  // namespace AppFonts

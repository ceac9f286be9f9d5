#pragma once

// Folders and files of the board that wave and settings records point into.
namespace StorePaths {
constexpr const char* ArbWaveLib = "/home/ArbWaveLib";              // built-in wave library
constexpr const char* UserStore = "/media/mmcblk0p3/UserStorted";  // the user's own files
constexpr const char* DefaultArbFile = "/home/ArbWaveLib/Common/AbsSine.bsv";
constexpr const char* UserFileDir = "/home/root/UserFile/";  // + key number 0-5
}  // namespace StorePaths

#pragma once

// Folders and files of the board that wave and settings records point into.
namespace StorePaths {
constexpr const char* ArbWaveLib = "/home/ArbWaveLib";              // built-in wave library
constexpr const char* UserStore = "/media/mmcblk0p3/UserStorted";  // the user's own files
constexpr const char* DefaultArbFile = "/home/ArbWaveLib/Common/AbsSine.bsv";
constexpr const char* InternalDisk = "/media/mmcblk0p3";  // holds the user store
constexpr const char* RootHome = "/home/root";             // the instrument's own files
constexpr const char* UserFileDir = "/home/root/UserFile/";  // + key number 0-5
constexpr const char* AppData = "/AppData/";  // calibration and model-limits files
constexpr const char* CalFile = "/AppData/Local.cal";
constexpr const char* CalFileFallback = "/home/root/Local.cal";  // read only
constexpr const char* LimitsSuffix = ".hpi";  // "/AppData/" + model tag + this
}  // namespace StorePaths

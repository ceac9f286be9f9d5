#pragma once
#include "core/record/CH_Num.h"
#include "core/record/HWinfo.h"
#include "core/record/UintType.h"

#include <QString>
#include <mutex>

// Factory defaults, file save and load of the settings record HWinfo.
// Paths are board paths; they are mapped through Root::Path at the call.

constexpr char kParmDatPath[] = "/home/root/Parm.dat";

// Held around every whole-image copy into or out of HWinfo (load, save,
// defaults), so an image taken on another thread never mixes with a save on
// the GUI thread. Single fields are read and written in place without it.
std::mutex& HWinfoMutex();

// Check word of a settings image: CRC::CRC32 over the 1068 words from byte 4.
uint32_t HWinfoCheckWord(const unsigned char* image);

void PreSetHWI();
// Start-up: load "Parm.dat" or take the defaults; both analog outputs start off.
void InitHWI();
// Periodic save: stamps magic and build, writes only when the image changed
// since the last successful save.
void SaveSysParam(const QString& path);
// Unconditional save of the current image (".set" files).
void ForceSaveSysParam(const QString& path);
bool LoadSysParam(const QString& path);
// Takes a whole image whose check word, magic, build stamp (with dateCheck)
// and fields (HWinfoCheck) hold; on refusal HWinfo is left unchanged.
bool LoadSysParamData(const unsigned char* data, int length, bool dateCheck);

// The current settings with magic, build stamp and check word, as a file
// holds them (the image that remote peers read).
void TakeSettingsImage(unsigned char* out);

// Forgets the last saved image, as at program start (tests).
void ResetLastSavedImage();

// Direct setters of one base-wave value of channel 0 or 1, without menus or
// hardware. Other channels, units and non-finite values change nothing.
namespace SG {
void SetBaseFre(CH_Num ch, UintType unit, double x);
void SetBaseAmp(CH_Num ch, UintType unit, double x);
void SetBaseOffset(CH_Num ch, UintType unit, double x);
}  // namespace SG

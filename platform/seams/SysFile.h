#pragma once

// Switches and states that the kernel offers as sysfs and procfs files
// (backlight, panel power, Ethernet carrier). They are written and read in
// place, as files, never through a shell; the path goes through Root::Path,
// so in the simulation they are plain files of the instrument root.
namespace SysFile {

// Writes the text over the file's content; false when the file cannot be
// opened or written (it is never created).
bool Write(const char* boardPath, const char* text);
// Reads up to n bytes from the start: the count read, -1 when the file
// cannot be opened or read.
int Read(const char* boardPath, char* buf, int n);

}  // namespace SysFile

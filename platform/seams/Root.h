#pragma once
#include <QString>
#include <string>

// The instrument root: every absolute path the system touches goes through
// Root::Path. On the instrument (WAVEGEN_ROOT unset) paths stay as they are;
// in the simulation they are placed under $WAVEGEN_ROOT. Map at the system
// call only: texts shown to the user or sent to a peer keep the board's paths.
namespace Root {

bool Simulated();
// The root folder, empty on the instrument.
QString Dir();
QString Path(const QString& boardPath);
std::string Path(const std::string& boardPath);
std::string Path(const char* boardPath);

// The board path of a host path that Path made: the inverse mapping, for
// paths that come back from the file system (a folder listing) and are shown
// or stored. Paths outside the root stay as they are.
QString BoardPath(const QString& hostPath);

// Fixes the root from WAVEGEN_ROOT: main calls it once at start-up (else
// the first use does), tests that change the variable call it again. Every
// other call reads the fixed root without a lock, so the key interrupt may
// interrupt a thread anywhere in here.
void Reload();

}  // namespace Root

#pragma once
#include "platform/seams/CommandRunner.h"

#include <string>

// The one exception to the simulation's rule that nothing real is touched:
// on a board whose kernel has the gadget drivers but whose FPGA, HAL and
// sysfs are simulated (the emulated ARMv7 board), WAVEGEN_REAL_GADGETS names
// the gadget driver modules that are real there, comma-separated (only
// "hostlink" and "g_usbtmc" count). For those, "modprobe" and "rmmod" run
// for real through the command runner (and are logged), and their device
// nodes ("/dev/DDS*", "/dev/usbtmc*") are the kernel's, not stand-ins under
// the root. Without the setting, and for every other command or path, the
// simulation is unchanged. On the instrument (WAVEGEN_ROOT unset) everything
// is real anyway and the setting is not read.
namespace RealGadgets {

constexpr const char* kSetting = "WAVEGEN_REAL_GADGETS";

// The gadget driver module whose node the board path is, empty for others.
std::string ModuleOfNode(const std::string& boardPath);
// The module a modprobe or rmmod names: its first argument that is no option.
std::string ModuleOfCommand(const CommandRunner::Args& args);
// A simulated board on which this gadget driver module is real.
bool Module(const std::string& module);
// A simulated board on which some gadget driver is real.
bool Any();
// A node of a real gadget driver on a simulated board.
bool Node(const std::string& boardPath);
// A command of the simulation that runs for real: modprobe or rmmod of a
// real module.
bool Command(const CommandRunner::Args& args);
// The host path of a gadget node: the kernel's own for a real module's node,
// else mapped through the root.
std::string NodePath(const std::string& boardPath);

}  // namespace RealGadgets

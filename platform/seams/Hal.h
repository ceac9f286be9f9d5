#pragma once

// The HAL service on the system bus as both programs use it, and the folder
// by which the instrument program tells the update watcher that it has taken
// a newly added disk.
namespace Hal {

constexpr const char* kService = "org.freedesktop.Hal";
constexpr const char* kManager = "/org/freedesktop/Hal/Manager";
constexpr const char* kManagerIface = "org.freedesktop.Hal.Manager";
constexpr const char* kDeviceIface = "org.freedesktop.Hal.Device";
// Only device paths that contain this (with case) are disk volumes.
constexpr const char* kVolume = "volume";

// Board path of the disk-claim marker folder.
constexpr const char* kClaimMarker = "/home/root/OpenUpan";

}  // namespace Hal

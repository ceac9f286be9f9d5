# The instrument's build: ARMv7 hard-float with Debian's cross compiler and the
# armhf Qt and GoogleTest of Debian multiarch (tools/deps.sh installs them).
# Test programs run under qemu-arm-static on the PC.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
find_program(WAVEGEN_QEMU_ARM qemu-arm-static REQUIRED)
# Tests see WAVEGEN_EMULATED=1: qemu-user lacks a few system calls (QProcess
# cannot start children there), and such a test skips.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WAVEGEN_EMULATED=1 ${WAVEGEN_QEMU_ARM})
# Packages are found in /usr/lib/arm-linux-gnueabihf by the library
# architecture; Qt's moc and rcc are the PC's own.
# GCC notes every std::vector<uint64_t> use with the ABI change of GCC 7.1,
# which matters only when linking objects of older compilers; none are.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
# pkg-config (FindOpenSSL asks it first) must see the armhf packages only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)

#pragma once
#include "platform/seams/FpgaPort.h"

// The instrument's FPGA port: the driver nodes themselves. The record goes
// as the buffer of read()/write(); the driver follows its `data` field.
class DeviceFpgaPort : public FpgaPort {
public:
    int Open() override;
    long Read(int fd, const FpgaRecord& cmd, void* data, int count) override;
    long Write(int fd, const FpgaRecord& cmd, const void* data, int count) override;
    int OpenConfig() override;
    long WriteConfig(int cfd, const void* image, unsigned count) override;
    void CloseConfig(int cfd) override;
};

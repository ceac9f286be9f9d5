#pragma once
#include <mutex>

// The FPGA transaction lock. A sequence of accesses that the chips must see
// together (a serial word and its strobe; the LED driver's value, register
// and strobe; enable, block, disable) runs under one FpgaTransaction, and
// every single access through CSetParam takes it as well, so no other
// thread's access can land inside a sequence. Recursive, so a sequence may
// be made of smaller ones. The key interrupt never takes it: its key read
// and click are single accesses that split nothing. Keep the waits that
// follow a sequence outside it.
class FpgaTransaction {
public:
    FpgaTransaction() { Lock().lock(); }
    ~FpgaTransaction() { Lock().unlock(); }
    FpgaTransaction(const FpgaTransaction&) = delete;
    FpgaTransaction& operator=(const FpgaTransaction&) = delete;

private:
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};

#pragma once
#include <string>
#include <thread>

// The control socket of the simulated FPGA pair, "$WAVEGEN_ROOT/run/fpga.sock":
// a Unix stream socket, one text command per line, served on its own thread.
// The line protocol is written down in platform/FPGA-SOCKET.md.
class FpgaControlSocket {
public:
    FpgaControlSocket() = default;
    ~FpgaControlSocket() { Stop(); }
    FpgaControlSocket(const FpgaControlSocket&) = delete;
    FpgaControlSocket& operator=(const FpgaControlSocket&) = delete;

    // Binds the socket (a stale one is replaced) and starts serving.
    bool Start();
    void Stop();

    // The reply to one command line: data lines, then one line starting
    // with "ok" or "err"; every line ends with '\n'.
    static std::string Handle(const std::string& line);

    static constexpr const char* kPath = "/run/fpga.sock";
    static constexpr size_t kMaxLine = 1024;

private:
    void Serve();
    void ServeClient(int client);
    bool Woken() const;
    // Waits for an event on fd; false when Stop wakes the thread or poll fails.
    bool WaitFor(int fd, short& events) const;

    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::string path_;
    std::thread thread_;
};

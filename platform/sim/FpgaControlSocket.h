#pragma once
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The control socket of the simulated FPGA pair, "$WAVEGEN_ROOT/run/fpga.sock":
// a Unix stream socket, one text command per line. Each client is served on
// a thread of its own, so a client that stalls, floods or holds a key never
// delays another one, and Stop ends them all at once.
// The line protocol is written down in platform/FPGA-SOCKET.md.
class FpgaControlSocket {
public:
    FpgaControlSocket() = default;
    ~FpgaControlSocket() { Stop(); }
    FpgaControlSocket(const FpgaControlSocket&) = delete;
    FpgaControlSocket& operator=(const FpgaControlSocket&) = delete;

    // Binds the socket (a stale one is replaced) and starts serving.
    bool Start();
    // Ends every connection, a key held by one included, and returns.
    void Stop();

    // The reply to one command line: data lines, then one line starting
    // with "ok" or "err"; every line ends with '\n'. A held key is let go
    // early when *cancel becomes true.
    static std::string Handle(const std::string& line, const std::atomic<bool>* cancel = nullptr);

    static constexpr const char* kPath = "/run/fpga.sock";
    static constexpr size_t kMaxLine = 1024;
    static constexpr int kMaxClients = 16;
    static constexpr size_t kMaxScriptValues = 64;

private:
    struct Client {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void Serve();
    void ServeClient(int client);
    // Waits for the events on fd; false when Stop wakes the thread or poll fails.
    bool WaitFor(int fd, short events, int timeoutMs, short& revents) const;
    bool SendAll(int fd, const std::string& text) const;
    void DrainAndClose(int fd) const;
    void Reap(bool all);

    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex clientsLock_;
    std::list<std::unique_ptr<Client>> clients_;
};

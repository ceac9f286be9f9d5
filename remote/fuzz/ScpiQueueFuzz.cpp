// Messages that another program puts into the SCPI queue: any type, any size,
// any body. The worker's receive must skip every one of them and take the
// next message this program posted, whole.
#include "remote/scpi/worker/ScpiMessages.h"
#include "testsupport/TempRoot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/ipc.h>
#include <sys/msg.h>

namespace {

struct Fixture {
    Fixture() {
        root = std::make_unique<TempRoot>();
        id = scpi_msg_queue_open();
        if (id < 0) std::abort();
        scpi_msg_set_worker(true);
    }
    ~Fixture() { scpi_msg_queue_remove(); }
    std::unique_ptr<TempRoot> root;
    int id = -1;
};

struct Raw {
    long mtype;
    char body[256];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    if (size < 4) return 0;
    // The first four bytes are the type (a type below 1 cannot be sent).
    int32_t type;
    std::memcpy(&type, data, 4);
    if (type < 1) type = 1;
    Raw raw{type, {}};
    const size_t body = std::min(size - 4, sizeof raw.body);
    std::memcpy(raw.body, data + 4, body);
    if (::msgsnd(f.id, &raw, body, IPC_NOWAIT) != 0) return 0;
    static const char kOwn[] = "*IDN?\n";
    if (scpi_msg_cmd_write(kOwn, 6, 7) != 0) std::abort();
    scpi_queue_msg msg{};
    // A stop mark is taken as such; the worker checks whose it is.
    do {
        if (!scpi_msg_cmd_read(&msg)) std::abort();
    } while (msg.mtype == kScpiStopType);
    const bool ours = msg.mtype == 6 && msg.owner == 7 && msg.data && std::memcmp(msg.data, kOwn, 6) == 0;
    if (!ours) std::abort();
    std::free(msg.data);
    scpi_muti_write_flg_clr(msg.owner);
    return 0;
}

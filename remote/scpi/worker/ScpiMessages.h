#pragma once
#include <atomic>
#include <cstdint>

// The road of SCPI messages between the transports and the worker: the
// System V message queue, the busy flag and the one response buffer.
//
// A message is busy from its post until the worker has finished it, and the
// flag stays set until every posted message is done; the worker empties the
// response buffer as it starts each message, so a reader that waited for the
// flag never takes a reply for a later command.

// Most bytes of one message; a longer one is discarded by its transport,
// which posts scpi_msg_cmd_oversize instead.
constexpr int kScpiMaxMessage = 4097024;
constexpr int kScpiTxBufSize = 4097024;
// Room in front of the response data for a USBTMC bulk-IN header.
constexpr int kScpiTxHeaderRoom = 12;

// Who sent a message: a VXI-11 link (its id), the USBTMC port, or nobody in
// particular. A reply is read only by the owner of the message that made it.
using ScpiOwner = long;
constexpr ScpiOwner kScpiNoOwner = 0;
constexpr ScpiOwner kScpiUsbtmc = -1;

// The body of a queue message as the queue carries it: the address of the
// heap copy in 8 bytes on every ABI (on the 32-bit board the address and 4
// bytes that carry nothing).
struct __attribute__((packed)) ScpiQueueBody {
    uint64_t address;
};
static_assert(sizeof(ScpiQueueBody) == 8, "the queue body is 8 bytes on every ABI");

// One message as the worker takes it: the type is the byte count, data the
// heap copy that the worker frees, owner its sender, seq its place in the
// order of posts (the queue hands messages over in that order).
struct scpi_queue_msg {
    long mtype;
    char* data;
    ScpiOwner owner;
    uint64_t seq;
};

// Opens the queue of this root (created 0600 and emptied the first time in
// the process, so no message of an earlier process is ever used); -1 when
// neither open nor create works. The simulation removes it at exit.
int scpi_msg_queue_open();
// Removes the queue of this root (tests).
void scpi_msg_queue_remove();

// Marks that a worker receives from the queue; without one, posts refuse
// and waits for replies end.
void scpi_msg_set_worker(bool running);
bool scpi_msg_worker_running();

// Copies and posts the bytes: waits up to about 1 s while a message of the
// same owner is busy, then marks one more busy message. 0, or -1 without a
// worker, memory or room.
int scpi_msg_cmd_write(const void* data, int len, ScpiOwner owner = kScpiNoOwner);
// The same for a block from malloc that the queue takes over (freed by the
// worker, or here when it cannot be posted): no copy.
int scpi_msg_cmd_post(char* block, int len, ScpiOwner owner = kScpiNoOwner);
// Posts the mark of a message that was longer than kScpiMaxMessage.
int scpi_msg_cmd_oversize(ScpiOwner owner = kScpiNoOwner);
// The sequence number of the latest post (0 before the first).
uint64_t scpi_msg_last_seq();
// The sequence number of the owner's latest post (0 before its first).
uint64_t scpi_msg_last_seq(ScpiOwner owner);
// Blocking receive of the next message this process posted; a message of
// another size or one it never posted is skipped with a log line. False when
// the queue went away, or when a signal ended the wait and stop is set.
bool scpi_msg_cmd_read(scpi_queue_msg* msg, const std::atomic<bool>* stop = nullptr);
// Wakes a blocked receive with a stop mark of type kScpiStopType whose body
// carries the token of the worker it is meant for (a later worker ignores it).
// False when the queue took no mark (full or gone).
constexpr long kScpiStopType = 0x7ffffff0;
constexpr long kScpiOversizeType = kScpiMaxMessage + 1L;
bool scpi_msg_cmd_stop(void* token);

// Busy flag: -1 while any posted message is not done, else 0.
void scpi_muti_write_flg_set(ScpiOwner owner = kScpiNoOwner);
void scpi_muti_write_flg_clr(ScpiOwner owner = kScpiNoOwner);
int scpi_msg_reponse_load_finished();
// Waits until no message is busy, at most timeoutUs of the program clock;
// true when none is.
bool scpi_msg_wait_idle(int64_t timeoutUs);
// The same for the messages of one owner; false at once when no worker runs
// while some are busy.
bool scpi_msg_wait_done(ScpiOwner owner, int64_t timeoutUs);

// The response buffer. The worker starts each message's reply with
// scpi_msg_reply_begin; an unread reply of another owner is set aside for it
// then, and the owner's own earlier reply is dropped.
void scpi_msg_reply_begin(ScpiOwner owner);
int scpi_msg_reponse_write(const char* buf, int len);
void scpi_msg_tx_write(const char* buf, int len);
// Holds the buffer from start to end: the first unread byte of the owner's
// reply, and kScpiTxHeaderRoom writable bytes before it.
char* scpi_msg_tx_read_start(ScpiOwner owner = kScpiNoOwner);
void scpi_msg_tx_read_end(int taken);
// Unread bytes, between scpi_msg_tx_read_start and scpi_msg_tx_read_end only;
// at least 3 writable bytes follow them.
unsigned scpi_msg_tx_held_len();
unsigned scpi_msg_reponse_avail_len(ScpiOwner owner = kScpiNoOwner);
// Drops the unread reply of one owner (a cleared or closed link).
void scpi_msg_reply_drop(ScpiOwner owner);
// Drops every unread reply.
void scpi_msg_reponse_buf_clear();

// The interface mask: bit 0 while the Ethernet carrier is up.
int scpi_device_set(int k);
int scpi_device_clr(int k);
int scpi_device_status(int k);

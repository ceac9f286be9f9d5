#include "remote/scpi/worker/ScpiUploads.h"

#include <map>
#include <mutex>

namespace {

std::mutex gLock;
std::map<ScpiOwner, ScpiUploads::Armed>& gArmed = *new std::map<ScpiOwner, ScpiUploads::Armed>;
// Owners that closed while messages they posted up to that sequence number
// may still wait in the queue: those messages arm nothing. An entry goes once
// a later message begins, as the queue hands messages over in post order.
std::map<ScpiOwner, uint64_t>& gClosedAt = *new std::map<ScpiOwner, uint64_t>;
ScpiOwner gRunning = kScpiNoOwner;
uint64_t gRunningSeq = 0;

}  // namespace

namespace ScpiUploads {

void Begin(ScpiOwner owner, uint64_t seq) {
    std::lock_guard<std::mutex> guard(gLock);
    gRunning = owner;
    gRunningSeq = seq;
    for (auto it = gClosedAt.begin(); it != gClosedAt.end();) it = it->second < seq ? gClosedAt.erase(it) : ++it;
}

void Arm(int kind, int ch) {
    std::lock_guard<std::mutex> guard(gLock);
    const auto closed = gClosedAt.find(gRunning);
    if (closed != gClosedAt.end() && gRunningSeq <= closed->second) return;
    gArmed[gRunning] = Armed{kind, ch};
}

Armed Take(ScpiOwner owner) {
    std::lock_guard<std::mutex> guard(gLock);
    const auto it = gArmed.find(owner);
    if (it == gArmed.end()) return Armed{};
    const Armed armed = it->second;
    gArmed.erase(it);
    return armed;
}

Armed Peek(ScpiOwner owner) {
    std::lock_guard<std::mutex> guard(gLock);
    const auto it = gArmed.find(owner);
    return it == gArmed.end() ? Armed{} : it->second;
}

void Cancel(ScpiOwner owner) {
    const uint64_t posted = scpi_msg_last_seq();
    std::lock_guard<std::mutex> guard(gLock);
    gArmed.erase(owner);
    gClosedAt[owner] = posted;
}

void CancelAll() {
    std::lock_guard<std::mutex> guard(gLock);
    gArmed.clear();
    gClosedAt.clear();
}

}  // namespace ScpiUploads

#include "remote/scpi/worker/ScpiUploads.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

std::mutex gLock;
std::map<ScpiOwner, ScpiUploads::Armed>& gArmed = *new std::map<ScpiOwner, ScpiUploads::Armed>;
// Owners that closed, with the sequence number of their last message before
// the close: that message arms nothing, as nothing of the closed link follows
// it. An entry goes once a later message begins, as the queue hands messages
// over in post order.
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
    if (closed != gClosedAt.end() && gRunningSeq >= closed->second) return;
    gArmed[gRunning] = Armed{kind, ch, gRunningSeq};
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
    const uint64_t last = scpi_msg_last_seq(owner);
    std::lock_guard<std::mutex> guard(gLock);
    // An upload whose data was posted before the close still takes it.
    const auto armed = gArmed.find(owner);
    if (armed != gArmed.end() && armed->second.seq >= last) gArmed.erase(armed);
    uint64_t& closedAt = gClosedAt[owner];
    closedAt = std::max(closedAt, last);
}

void CancelAll() {
    std::lock_guard<std::mutex> guard(gLock);
    gArmed.clear();
    gClosedAt.clear();
}

}  // namespace ScpiUploads

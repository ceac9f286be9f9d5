#pragma once
#include "remote/scpi/worker/ScpiMessages.h"

#include <cstdint>

// Raw uploads armed for "the next message": each belongs to the owner (a
// VXI-11 link, USBTMC) whose message armed it, and only that owner's next
// message is taken as its data; other owners' messages run as commands.
// A link's messages keep their order across its close: a message it posted
// before the close is still the upload of the arming before it. Only an
// arming that is the owner's last message before the close is cancelled,
// whether it ran before the close or runs after it. The worker begins, arms
// and takes on its thread; transports cancel on theirs, after their last post.
namespace ScpiUploads {

enum Kind : int { kNone = 0, kModulatingWave = 2, kCarrierWave = 3, kSettings = 5, kDigitalData = 6 };

struct Armed {
    int kind = kNone;
    int ch = 0;        // channel index of a wave
    uint64_t seq = 0;  // the arming message's place in the post order
};

// The worker starts the owner's message of that post sequence number.
void Begin(ScpiOwner owner, uint64_t seq);
// A handler arms the next message of the running message's owner.
void Arm(int kind, int ch = 0);
// The owner's armed upload, which is disarmed.
Armed Take(ScpiOwner owner);
// The owner's armed upload, left armed.
Armed Peek(ScpiOwner owner);
// The owner closed or was reset.
void Cancel(ScpiOwner owner);
// No upload armed for anyone (a fresh process).
void CancelAll();

}  // namespace ScpiUploads

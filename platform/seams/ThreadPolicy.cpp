/*
 * Moves the calling thread to SCHED_BATCH at priority 0, and returns false where that policy is
 * not defined.
 */
#include "platform/seams/ThreadPolicy.h"

#include <pthread.h>
#include <sched.h>

namespace ThreadPolicy {

bool RunAfterWaker() {
#ifdef SCHED_BATCH
    sched_param param{};
    param.sched_priority = 0;
    return ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param) == 0;
#else
    return false;
#endif
}

}  // namespace ThreadPolicy

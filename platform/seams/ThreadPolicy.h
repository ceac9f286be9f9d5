#pragma once

// How a thread asks the scheduler to treat it.
namespace ThreadPolicy {

// The calling thread, when woken, no longer takes the CPU at once from the
// thread that woke it (SCHED_BATCH, its nice value kept): a worker woken by a
// post whose poster answers and goes back to its own wait then runs once the
// poster sleeps, one switch where a take-over makes two. Its share of the CPU
// is unchanged. False where the system refuses it (the thread runs as before).
bool RunAfterWaker();

}  // namespace ThreadPolicy

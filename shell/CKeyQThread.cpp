/*
 * Defines the static key lock flag, which starts out unlocked.
 */
#include "shell/CKeyQThread.h"

std::atomic<bool> CKeyQThread::keyBoardLock{false};

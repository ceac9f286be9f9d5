/*
 * Runs an action with the instrument's face on the GUI thread, either waited for or queued, and
 * fetches the face only there.
 */
#include "remote/pclink/CommHost.h"

#include "platform/seams/GuiThread.h"

bool CommHost::OnGui(std::function<void(RemoteFace&)> act, Hop hop) {
    auto run = [this, act = std::move(act)] { act(Face()); };
    return hop == Hop::Wait ? GuiThread::Run(std::move(run)) : GuiThread::Post(std::move(run));
}

#include "remote/pclink/CommHost.h"

#include "platform/seams/GuiThread.h"

bool CommHost::OnGui(const std::function<void(RemoteFace&)>& act) {
    return GuiThread::Run([&] { act(Face()); });
}

bool CommHost::PostGui(std::function<void()> act) { return GuiThread::Post(std::move(act)); }

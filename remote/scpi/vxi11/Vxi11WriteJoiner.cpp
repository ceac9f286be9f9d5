#include "remote/scpi/vxi11/Vxi11WriteJoiner.h"

#include "remote/scpi/worker/ScpiMessages.h"

Vxi11WriteJoiner::Result Vxi11WriteJoiner::Add(const char* data, size_t len, bool end) {
    if (!m_oversize && m_message.size() + len > size_t(kScpiMaxMessage)) {
        m_oversize = true;
        m_message.clear();
        m_message.shrink_to_fit();
    }
    if (!m_oversize && len > 0) m_message.insert(m_message.end(), data, data + len);
    if (!end) return Result::Held;
    return m_oversize ? Result::Oversize : Result::Message;
}

void Vxi11WriteJoiner::Clear() {
    m_message.clear();
    m_oversize = false;
}

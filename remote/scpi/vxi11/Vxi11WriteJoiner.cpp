/*
 * Appends each write to one growing heap block and reports an outcome only at END; Take or Clear
 * then resets the state for the next message.
 */
#include "remote/scpi/vxi11/Vxi11WriteJoiner.h"

#include "remote/scpi/worker/ScpiMessages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kFirstBlock = 256;
}

Vxi11WriteJoiner::~Vxi11WriteJoiner() { std::free(m_data); }

// Grows by doubling (realloc moves large blocks by remapping, not copying),
// never past the message limit.
bool Vxi11WriteJoiner::Reserve(size_t need) {
    if (need <= m_capacity) return true;
    // Capacity 256 and need 300 give 512, while need 600 gives 600; Add has already checked the
    // limit, so the cap never cuts below need.
    const size_t capacity = std::min(std::max({need, m_capacity * 2, kFirstBlock}), size_t(kScpiMaxMessage));
    char* grown = static_cast<char*>(std::realloc(m_data, capacity));
    if (!grown) return false;
    // Replaced only on success, since a failed realloc leaves the old block allocated.
    m_data = grown;
    m_capacity = capacity;
    return true;
}

Vxi11WriteJoiner::Result Vxi11WriteJoiner::Add(const char* data, size_t len, bool end) {
    if (!m_oversize && (m_size + len > size_t(kScpiMaxMessage) || !Reserve(m_size + len))) {
        Clear();
        // Set after Clear, which resets it; later writes are then skipped until END.
        m_oversize = true;
    }
    if (!m_oversize && len > 0) {
        std::memcpy(m_data + m_size, data, len);
        m_size += len;
    }
    if (!end) return Result::Held;
    return m_oversize ? Result::Oversize : Result::Message;
}

char* Vxi11WriteJoiner::Take() {
    char* block = m_size > 0 ? m_data : nullptr;
    // Zero capacity makes the next Reserve allocate afresh.
    if (block) m_data = nullptr, m_capacity = 0;
    m_size = 0;
    m_oversize = false;
    return block;
}

void Vxi11WriteJoiner::Clear() {
    std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_oversize = false;
}

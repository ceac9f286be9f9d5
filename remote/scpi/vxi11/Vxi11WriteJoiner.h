#pragma once
#include <cstddef>

// Joins the data of device_write calls until one carries END: the joined
// bytes are one message. A message that grows past the SCPI limit is not
// kept; its writes are still taken up to END, and it ends as Oversize.
// The bytes are joined in a block from malloc, which the message queue can
// take over whole.
class Vxi11WriteJoiner {
public:
    enum class Result { Held, Message, Oversize };

    Vxi11WriteJoiner() = default;
    ~Vxi11WriteJoiner();
    Vxi11WriteJoiner(const Vxi11WriteJoiner&) = delete;
    Vxi11WriteJoiner& operator=(const Vxi11WriteJoiner&) = delete;

    // Held also when memory ran out: the message then ends as Oversize.
    Result Add(const char* data, size_t len, bool end);
    // The joined message after Result::Message; Clear or Take before the next Add.
    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    // Hands the joined block to the caller (free it with std::free; null when
    // empty) and starts anew.
    char* Take();
    void Clear();

private:
    bool Reserve(size_t need);

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_oversize = false;
};

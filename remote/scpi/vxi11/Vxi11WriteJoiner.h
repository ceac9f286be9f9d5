#pragma once
#include <cstddef>
#include <vector>

// Joins the data of device_write calls until one carries END: the joined
// bytes are one message. A message that grows past the SCPI limit is not
// kept; its writes are still taken up to END, and it ends as Oversize.
class Vxi11WriteJoiner {
public:
    enum class Result { Held, Message, Oversize };

    Result Add(const char* data, size_t len, bool end);
    // The joined message after Result::Message; Clear before the next Add.
    const std::vector<char>& message() const { return m_message; }
    void Clear();

private:
    std::vector<char> m_message;
    bool m_oversize = false;
};

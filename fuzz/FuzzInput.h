#pragma once
// Reading structured choices from a fuzzer's bytes: take a few control bytes first, then
// the rest as payload.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace bt::fuzz
{

class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte()
    {
        if (m_pos >= m_size)
            return 0;
        return m_data[m_pos++];
    }
    QByteArray take(size_t n)
    {
        const size_t k = n < m_size - m_pos ? n : m_size - m_pos;
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(k));
        m_pos += k;
        return out;
    }
    QByteArray rest() { return take(m_size - m_pos); }
    bool empty() const { return m_pos >= m_size; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace bt::fuzz

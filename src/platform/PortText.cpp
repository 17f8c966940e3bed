#include "PortText.h"

#include <algorithm>

namespace bt
{

PortText::PortText() : m_decoder("GB18030") {}

void PortText::reset()
{
    m_decoder = QStringDecoder("GB18030");
    m_decoderClean = true;
    m_pending.clear();
}

void PortText::add(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // ASCII reads as itself in GB18030: with no character begun in an earlier read, text
    // that is all ASCII (nearly all a switch prints) needs no converter.
    const auto ascii = [](char b) { return uchar(b) < 0x80; };
    if (m_decoderClean && std::all_of(bytes.cbegin(), bytes.cend(), ascii)) {
        m_pending += QLatin1StringView(bytes);
        return;
    }
    m_pending += m_decoder.decode(bytes);
    // Two ASCII bytes at the end: the last is a character of its own (inside a two- or
    // four-byte character an ASCII byte always follows a byte of 0x81 or more), so nothing
    // is left begun.
    m_decoderClean = bytes.size() >= 2 && ascii(bytes.back()) && ascii(bytes.at(bytes.size() - 2));
}

QString PortText::take(int inputLen)
{
    qsizetype take =
        std::min<qsizetype>(m_pending.size(), inputLen > 0 ? inputLen : m_pending.size());
    if (take > 1 && take < m_pending.size() && m_pending.at(take - 1).isHighSurrogate())
        --take;
    const QString out = m_pending.left(take);
    m_pending.remove(0, take);
    return out;
}

} // namespace bt

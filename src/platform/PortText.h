#pragma once
// What a serial port received, as the handlers read it: the bytes decoded with one stateful
// GB18030 decoder per open port (a character split across two reads arrives whole), held
// until Input takes them, at most InputLen characters at a time. Used by the system port
// adapters (platform/qt, platform/win).

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace bt
{

class PortText
{
public:
    PortText();
    // A port (re)opened: a fresh decoder, nothing waiting.
    void reset();
    // Drops what waits (the port closed); the decoder keeps its state until reset().
    void clear() { m_pending.clear(); }
    void add(const QByteArray &bytes);
    qsizetype size() const { return m_pending.size(); }
    bool isEmpty() const { return m_pending.isEmpty(); }
    // Removes and returns the waiting characters, at most inputLen of them (all when
    // inputLen is 0); a surrogate pair is never cut.
    QString take(int inputLen);

private:
    QStringDecoder m_decoder;
    bool m_decoderClean = true; // no character begun in an earlier read waits in m_decoder
    QString m_pending;
};

} // namespace bt

#pragma once
// The two encodings of the bench: text files and the serial line use GB18030 (a superset
// of GB2312 and GBK); files that are valid UTF-8 are read as UTF-8.

#include <QByteArray>
#include <QString>

namespace bt
{

// File bytes to text: UTF-8 when valid (BOM dropped), otherwise GB18030. clean, when
// given, tells whether every byte was valid in the encoding used (a byte that was not is
// read as U+FFFD).
QString decodeFileBytes(const QByteArray &bytes, bool *clean = nullptr);
// Text to the bytes written to files and to the port.
QByteArray encodeGb18030(const QString &text);
// The same bytes, added at the end of out (ASCII goes straight in, without a converter).
void appendGb18030(QByteArray &out, QStringView text);

} // namespace bt

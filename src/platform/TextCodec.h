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
// Empty when this system converts the encoding (GB18030: Qt with ICU, which the Windows
// program carries with it); otherwise the operator's message why the program cannot work.
QString missingCodecMessage(const char *name = "GB18030");
// Text to the bytes written to files and to the port.
QByteArray encodeGb18030(const QString &text);
// The same bytes, added at the end of out (ASCII goes straight in, without a converter).
void appendGb18030(QByteArray &out, QStringView text);

} // namespace bt

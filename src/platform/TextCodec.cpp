#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace bt
{

QString decodeFileBytes(const QByteArray &bytes, bool *clean)
{
    if (clean)
        *clean = true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // Stateless: a character cut short at the end of the file reads as U+FFFD, not nothing.
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    QString gbText = gb.decode(bytes);
    if (clean)
        *clean = !gb.hasError();
    return gbText;
}

QByteArray encodeGb18030(const QString &text)
{
    // ASCII is the same in GB18030: most scripts, lists and logs need no converter.
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLatin1();
    QStringEncoder gb("GB18030");
    return gb.encode(text);
}

} // namespace bt

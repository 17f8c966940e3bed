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

QString missingCodecMessage(const char *name)
{
    if (QStringDecoder(name).isValid() && QStringEncoder(name).isValid())
        return QString();
    return QStringLiteral("本系统缺少 %1 编码转换（ICU），无法收发和保存中文，程序不能运行。"
                          "请重新安装 benchterm。")
        .arg(QLatin1StringView(name));
}

void appendGb18030(QByteArray &out, QStringView text)
{
    // ASCII is the same in GB18030: most scripts, lists and logs need no converter.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *to = out.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            out.truncate(start);
            QStringEncoder gb("GB18030");
            out += gb.encode(text);
            return;
        }
        *to++ = char(u);
    }
}

QByteArray encodeGb18030(const QString &text)
{
    QByteArray out;
    appendGb18030(out, text);
    return out;
}

} // namespace bt

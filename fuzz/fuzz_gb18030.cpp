// The port's GB18030 decoding: the serial adapter decodes each read with one stateful
// decoder per open port. Whatever the bytes and wherever the reads split them, the text
// of valid input must be exactly the text of decoding all bytes at once, and encoding the
// text again must not fail.

#include "FuzzInput.h"
#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bt::fuzz::Input in(data, size);
    const uint8_t step = in.byte();
    const QByteArray bytes = in.rest();

    QStringDecoder whole("GB18030");
    const QString once = whole.decode(bytes);

    QStringDecoder chunked("GB18030");
    QString pieces;
    const qsizetype n = 1 + step % 17;
    for (qsizetype at = 0; at < bytes.size(); at += n)
        pieces += chunked.decode(bytes.mid(at, n));
    // Valid text must come out whole however the reads split it; for invalid bytes only the
    // placement of replacement characters may differ.
    if (!whole.hasError() && pieces != once)
        std::abort();

    const QByteArray back = bt::encodeGb18030(once);
    if (!once.isEmpty() && back.isEmpty())
        std::abort();
    // Files take the same path: valid UTF-8 or GB18030, never a crash.
    (void)bt::decodeFileBytes(bytes);
    return 0;
}

// The line splitters on any text: bsfun and tsfun never read or write outside their tables,
// and the lines they store, joined with the carriage returns they removed, give back the text
// up to the last carriage return (bsfun) or the whole text (tsfun).

#include "FuzzInput.h"
#include "fakes/Rig.h"
#include "platform/TextCodec.h"
#include "textlog/LineSplitters.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bt::fake::Rig rig;
    bt::Session &f = rig.session();
    const QString text =
        bt::decodeFileBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    bsfun(f, text);
    QString joined;
    for (long long i = 1; i < f.script.scn; ++i)
        joined += f.script.bsline[size_t(i)] + u'\r';
    if (joined != text.left(text.lastIndexOf(u'\r') + 1))
        std::abort();
    if (f.script.scd != text.lastIndexOf(u'\r') + 2)
        std::abort();

    QString log = text;
    tsfun(f, log);
    QString all;
    for (long long i = 1; i < qint64(f.page.tscn); ++i)
        all += f.page.tsline[size_t(i)] + u'\r';
    if (all != text + u'\r')
        std::abort();
    return 0;
}

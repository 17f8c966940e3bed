// The plain receive path of manual control on its own: its time stamps, echo skip, boot-menu
// catch, flood drop and control characters, on whatever a switch prints, cut into reads of
// the port. The first bytes choose the port and the flags, the rest is the chunks. Nothing
// may crash or touch memory outside the tables, and the path must leave its positions sane.

#include "FuzzInput.h"
#include "fakes/Fakes.h"
#include "state/Delay.h"
#include "terminal/ReceivePath.h"

#include <QStringDecoder>

#include <cmath>
#include <cstdlib>

namespace
{

// A page that draws nothing (fuzz_dispatch runs the page printer with the whole form).
struct BlankPage final : bt::PageOutput {
    void print(const QString &) override {}
    void toPageStart() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace bt::fake;
    Journal journal;
    FakeClock clock{journal};
    FakeSerialPort port{clock, journal};
    FakeTextView view;
    FakeLabel pageText{QStringLiteral("Label2"), journal};
    FakeWindow window{journal};
    FakeSurface surface{journal};
    BlankPage page;
    bt::ReceiveState state;
    bt::KeyLineState keyLine;
    bt::ScriptState script;
    bt::ReceivePath path({port, view, pageText, window, surface, clock, page,
                          [&](double n) { bt::delay(clock, n); }},
                         state, keyLine, script);
    state.formLoad();

    bt::fuzz::Input in(data, size);
    const uint8_t portByte = in.byte();
    if (!(portByte & 1))
        port.open(bt::PortSettings{});
    const uint8_t flags = in.byte();
    script.bs = flags & 1;
    script.os = flags & 2;
    script.sd = flags & 4;
    state.tnt = flags & 8;
    state.outs = !(flags & 16);
    keyLine.tabecho = flags & 32;
    keyLine.ntf = QString::fromLatin1(in.take(flags >> 6));

    QStringDecoder gb("GB18030");
    while (!in.empty()) {
        const size_t chunk = 1 + in.byte() * 8;
        const QString text = gb.decode(in.take(chunk));
        if (text.isEmpty())
            continue;
        port.feed(text);
        path.receive();
        if (port.charsAvailable() != 0)
            std::abort(); // a read takes the whole chunk
    }
    if (!std::isfinite(state.goodgirl) || state.goodgirl < 0)
        std::abort();
    if (state.rxchar.size() != size_t(bt::kRxcharSize))
        std::abort();
    return 0;
}

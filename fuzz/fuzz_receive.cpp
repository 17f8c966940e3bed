// The receive event on whatever a switch prints, in each control mode: manual control (the
// plain path with its time stamps, echo skip and boot-menu catch), machine control (the
// upgrade sequencer) and MAC programming. The first bytes choose the mode and the flags, the
// rest is cut into reads of the port. Nothing may crash or touch memory outside the tables,
// and the receive path must leave its positions sane.

#include "FuzzInput.h"
#include "fakes/Rig.h"

#include <QFile>
#include <QStringDecoder>

#include <cmath>
#include <cstdlib>

namespace
{

bt::fake::Rig &rig()
{
    static bt::fake::Rig *r = [] {
        auto *made = new bt::fake::Rig;
        made->writeFile("/BIOS.txt", "load bios\r\nupgrade bios\r\n");
        made->writeFile("/OS.txt", "load os\r\nupgrade os\r\n");
        made->writeFile("/test.txt", "admin\r\nadmin\r\nend\r\n");
        made->writeFile("\\MACautro.txt",
                        "SN1\t00-1a-2b-3c-4d-5e\tx\r\nSN2\t00-1a-2b-3c-4d-5f\ty\r\n");
        return made;
    }();
    return *r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bt::fake::Rig &r = rig();
    bt::Form1 &form = *r.form;
    bt::Session &f = form.session();
    r.journal.clear();
    // Each input starts a MAC run afresh: no sends, report or counter of the inputs before.
    for (const char *name : {"/macsent.txt", "/macskipped.txt", "/macnamac.txt", "/macna.txt"})
        QFile::remove(r.path(QString::fromLatin1(name)));
    form.Form_Load();
    r.openPort();

    bt::fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const uint8_t flags = in.byte();
    f.script.bs = flags & 1;
    f.script.os = flags & 2;
    f.script.sd = flags & 4;
    f.receive.tnt = flags & 8;
    f.receive.outs = !(flags & 16);
    f.keyLine.tabecho = flags & 32;
    f.keyLine.ntf = QString::fromLatin1(in.take(flags >> 6));
    switch (mode % 3) {
    case 0:
        f.mode.ctrlb = false;
        break;
    case 1:
        f.mode.ctrlb = true;
        f.upgrade.holdbios = mode & 4;
        f.upgrade.biosos = mode & 8;
        f.upgrade.holdos = mode & 16;
        f.upgrade.configbo = mode & 32;
        f.upgrade.configrestart = mode & 64;
        break;
    case 2: {
        f.mode.ctrlb = true;
        int esc = bt::key::Escape;
        form.Form_KeyPress(esc); // switches MAC programming on and loads the list
        break;
    }
    }

    QStringDecoder gb("GB18030");
    while (!in.empty()) {
        const size_t chunk = 1 + in.byte() * 8;
        const QString text = gb.decode(in.take(chunk));
        if (!text.isEmpty())
            r.port.receive(text);
    }
    if (!std::isfinite(f.receive.goodgirl) || f.receive.goodgirl < 0)
        std::abort();
    if (f.receive.rxchar.size() != size_t(bt::kRxcharSize))
        std::abort();
    return 0;
}

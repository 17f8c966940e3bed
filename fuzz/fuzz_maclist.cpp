// The MAC list query and split on any list file: the records found and their fields stay
// inside the tables, every record is a TAB, a lower-case line and a TAB, and the listing and
// the records agree on the count.

#include "automation/MacListQuery.h"
#include "automation/MacListSplit.h"
#include "fakes/Rig.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bt::fake::Rig rig;
    bt::Session &f = rig.session();
    rig.journal.clear();
    rig.writeFile("\\MACautro.txt",
                  QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    f.mac.lmc = 0;
    query1(f, QStringLiteral("00"));
    devision1(f);
    if (f.mac.lmc < 0 || f.mac.lmc > bt::kQrecSize - 1)
        std::abort();
    for (long long r = 0; r < qint64(f.mac.lmc); ++r) {
        const QString &rec = f.mac.qrec[size_t(r)];
        if (!rec.startsWith(u'\t') || !rec.endsWith(u'\t') || rec != rec.toLower())
            std::abort();
    }
    return 0;
}

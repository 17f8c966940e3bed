#include "PortMapping.h"

#include <QFileInfo>

namespace bt
{

PortPath devicePathForComm(long long n)
{
    PortPath p;
    if (n < 1 || n > 32767)
        return p;
    const QByteArray fromEnv = qgetenv(QByteArray("BENCHTERM_COM") + QByteArray::number(n));
    if (!fromEnv.isEmpty()) {
        p.path = QString::fromLocal8Bit(fromEnv);
        p.tried << p.path;
        return p;
    }
    const long long index = n - 1;
    for (const char *stem : {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"}) {
        const QString candidate = QString::fromLatin1(stem) + QString::number(index);
        p.tried << candidate;
        if (QFileInfo::exists(candidate)) {
            p.path = candidate;
            return p;
        }
    }
    return p;
}

} // namespace bt

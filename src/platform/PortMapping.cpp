#include "PortMapping.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace bt
{

namespace
{

// The [ports] entry for COM<n>; the key is matched without regard to case ("com1" too).
QString mappedInPortsFile(long long n, const QString &portsFile)
{
    if (portsFile.isEmpty() || !QFileInfo(portsFile).isFile())
        return QString();
    QSettings ini(portsFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ports"));
    const QString wanted = QStringLiteral("COM") + QString::number(n);
    for (const QString &key : ini.childKeys()) {
        if (key.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // QSettings reads a value with commas as a list; a device name may hold commas.
        const QVariant v = ini.value(key);
        const QString path =
            v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
        return path.trimmed();
    }
    return QString();
}

} // namespace

PortPath devicePathForComm(long long n, const QString &portsFile)
{
    PortPath p;
    if (n < 1 || n > 32767)
        return p;
    const QByteArray envName = QByteArray("BENCHTERM_COM") + QByteArray::number(n);
    const QByteArray fromEnv = qgetenv(envName.constData());
    if (!fromEnv.isEmpty()) {
        p.path = QString::fromLocal8Bit(fromEnv);
        p.tried << p.path;
        p.mappedBy = QString::fromLatin1(envName);
        return p;
    }
    const QString fromFile = mappedInPortsFile(n, portsFile);
    if (!fromFile.isEmpty()) {
        p.path = fromFile;
        p.tried << p.path;
        p.mappedBy = portsFile;
        return p;
    }
#ifdef _WIN32
    // Windows names the ports itself: COM N is the device COMN.
    p.path = QStringLiteral("COM") + QString::number(n);
    p.tried << p.path;
    return p;
#else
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
#endif
}

QStringList describeSerialPorts(const QStringList &systemLocations, const QString &byIdFolder)
{
    QStringList lines;
    QStringList linked; // canonical devices that a stable name points to
    const QFileInfoList links =
        QDir(byIdFolder)
            .entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        const QString device = link.canonicalFilePath(); // empty for a dangling link
        if (device.isEmpty())
            continue;
        linked << device;
        lines << QStringLiteral("%1（现为 %2）").arg(link.absoluteFilePath(), device);
    }
    for (const QString &location : systemLocations) {
        const QString canonical = QFileInfo(location).canonicalFilePath();
        if (!linked.contains(canonical.isEmpty() ? location : canonical))
            lines << location;
    }
    return lines;
}

} // namespace bt

/*
 * Picks the registry url and bench name. chooseRegistryConfig reads [registry] url= and bench=
 * from the ini file, but only when the path names an existing file. For each setting it then
 * prefers the trimmed environment value over the ini value. readRegistryConfig fills the inputs
 * from this process's environment and host name.
 */
#include "RegistryConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

namespace bt
{

namespace
{

// One [registry] value, trimmed. QSettings reads an unquoted value with commas as a list: a
// URI naming several hosts ("postgresql://a,b/db") is joined back as it was written.
QString registryValue(QSettings &ini, const QString &key)
{
    const QVariant v = ini.value(QStringLiteral("registry/") + key);
    const QString text =
        v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
    return text.trimmed();
}

} // namespace

RegistryConfig chooseRegistryConfig(const RegistryConfigInputs &in)
{
    QString iniUrl;
    QString iniBench;
    // With an empty path or a missing file, QSettings is never built and both ini values stay
    // empty.
    if (!in.iniPath.isEmpty() && QFileInfo(in.iniPath).isFile()) {
        QSettings ini(in.iniPath, QSettings::IniFormat);
        iniUrl = registryValue(ini, QStringLiteral("url"));
        iniBench = registryValue(ini, QStringLiteral("bench"));
    }

    RegistryConfig c;
    const QString envUrl = in.environmentUrl.trimmed();
    if (!envUrl.isEmpty()) {
        c.url = envUrl;
        c.source = QStringLiteral("BENCHTERM_REGISTRY");
    } else if (!iniUrl.isEmpty()) {
        c.url = iniUrl;
        c.source = in.iniPath;
    }
    // A BENCHTERM_REGISTRY of only spaces trims to empty and falls through to the ini url. With
    // neither set, configured is false.
    c.configured = !c.url.isEmpty();

    const QString envBench = in.environmentBench.trimmed();
    // Example: BENCHTERM_BENCH "  " and no ini bench gives the host name.
    c.bench = !envBench.isEmpty() ? envBench : !iniBench.isEmpty() ? iniBench : in.hostName;
    return c;
}

RegistryConfig readRegistryConfig(const QString &iniPath)
{
    RegistryConfigInputs in;
    in.iniPath = iniPath;
    in.environmentUrl = qEnvironmentVariable("BENCHTERM_REGISTRY");
    in.environmentBench = qEnvironmentVariable("BENCHTERM_BENCH");
    in.hostName = QSysInfo::machineHostName();
    return chooseRegistryConfig(in);
}

} // namespace bt

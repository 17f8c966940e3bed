#pragma once
// Where this bench finds the factory's MAC registry, and the name it goes by there.
//   url:   BENCHTERM_REGISTRY when set and not empty, else [registry] url= of benchterm.ini in
//          the program folder; a libpq connection string ("host=… dbname=…") or URI
//          ("postgresql://…"), kept as given. No url: no registry, the folder files alone.
//   bench: BENCHTERM_BENCH when set and not empty, else [registry] bench=, else the host name.
// The ini file is read with QSettings (INI); a value holding commas (a URI with several hosts)
// is read whole. A password never belongs here: libpq takes it from ~/.pgpass or PGPASSFILE,
// and the adapter refuses a url that carries one.

#include <QString>

namespace bt
{

struct RegistryConfig {
    bool configured = false; // a url was given
    QString url;             // libpq connection string or URI, as given
    QString bench;           // this bench's name
    QString source;          // where the url came from: the ini file's path or "BENCHTERM_REGISTRY"
};

struct RegistryConfigInputs {
    QString iniPath;          // benchterm.ini of the program folder; may not exist
    QString environmentUrl;   // BENCHTERM_REGISTRY, empty when not set
    QString environmentBench; // BENCHTERM_BENCH, empty when not set
    QString hostName;         // this machine's name
};

RegistryConfig chooseRegistryConfig(const RegistryConfigInputs &in);

// The choice with this process's environment and host name.
RegistryConfig readRegistryConfig(const QString &iniPath);

} // namespace bt

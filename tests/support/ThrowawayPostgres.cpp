/*
 * Drives a throwaway PostgreSQL server through its command-line tools: each operation is a child
 * process run by runProgram, which turns a failed start, a timeout or a nonzero exit into false
 * plus a message in *why when given. Settings come from prefixed environment variables read once
 * in the constructor. Server control goes through pgCtl and asServer; database work goes through
 * createdb and psql as the superuser.
 */
#include "ThrowawayPostgres.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace bt::test
{

namespace
{

// A value of a libpq connection string, quoted.
QString quoted(const QString &value)
{
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: it's becomes 'it\'s'.
    QString v = value;
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    return u'\'' + v + u'\'';
}

bool runProgram(const QString &program, const QStringList &args, QString *output, QString *why)
{
    QProcess p;
    p.start(program, args);
    // Up to 10 s to start and 60 s to finish; a child still running then is killed and waited for.
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        if (why)
            *why = program + QStringLiteral(": ") + p.errorString();
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    // Output is taken before the exit check, so *output is set even when the program fails.
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("%1 %2: exit %3: %4")
                       .arg(program, args.join(u' '))
                       .arg(p.exitCode())
                       .arg(QString::fromUtf8(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

} // namespace

ThrowawayPostgres::ThrowawayPostgres(const char *prefix)
{
    // Each empty or unset variable is added to m_missing, which available() reports; the value is
    // returned either way, so a missing PORT gives port 0.
    const auto read = [this, prefix](const char *name) {
        const QByteArray variable = QByteArray(prefix) + name;
        const QString v = qEnvironmentVariable(variable.constData());
        if (v.isEmpty())
            m_missing << QString::fromLatin1(variable);
        return v;
    };
    m_host = read("HOST");
    m_port = read("PORT").toInt();
    m_user = read("USER");
    m_data = read("DATA");
    m_bin = read("BIN");
    m_log = read("LOG");
    // Empty: run pg_ctl as we are.
    m_runAs = qEnvironmentVariable((QByteArray(prefix) + "RUNAS").constData());
}

QString ThrowawayPostgres::url(const QString &database, const QString &user) const
{
    // Host, database and user are quoted, the port is a plain number: a database named a b gives
    // dbname='a b'.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(quoted(m_host))
        .arg(m_port)
        .arg(quoted(database), quoted(user.isEmpty() ? m_user : user));
}

bool ThrowawayPostgres::createDatabase(const QString &name, QString *why) const
{
    // The -- ends the options, so a name beginning with a dash is still taken as the database
    // name.
    return runProgram(m_bin + QStringLiteral("/createdb"),
                      {QStringLiteral("-h"), m_host, QStringLiteral("-p"), QString::number(m_port),
                       QStringLiteral("-U"), m_user, QStringLiteral("--"), name},
                      nullptr, why);
}

bool ThrowawayPostgres::sql(const QString &database, const QString &statements, QString *output,
                            QString *why) const
{
    // -X skips any psqlrc, -A and -t give unaligned tuples-only output, and ON_ERROR_STOP makes
    // the first failing statement end psql with a nonzero exit.
    return runProgram(m_bin + QStringLiteral("/psql"),
                      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                       QStringLiteral("-t"), QStringLiteral("-v"),
                       QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), url(database),
                       QStringLiteral("-c"), statements},
                      output, why);
}

bool ThrowawayPostgres::prependHbaRule(const QString &line, QString *why) const
{
    // Rewritten in place: the file keeps its owner, the server's user, which must read it.
    QFile f(m_data + QStringLiteral("/pg_hba.conf"));
    if (!f.open(QIODevice::ReadWrite)) {
        if (why)
            *why = f.fileName() + QStringLiteral(": ") + f.errorString();
        return false;
    }
    // The whole file is read, then written back from offset 0 with the new line in front; the file
    // only grows, so nothing is left to truncate.
    const QByteArray rest = f.readAll();
    f.seek(0);
    f.write(line.toUtf8() + '\n' + rest);
    f.close();
    return pgCtl({QStringLiteral("reload")}, why);
}

bool ThrowawayPostgres::asServer(const QString &program, const QStringList &args,
                                 QString *why) const
{
    QString path = m_bin + u'/' + program;
    QStringList all = args;
    // runuser is used only as root; a test not running as root runs the program as itself even
    // with a run-as user set.
    if (!m_runAs.isEmpty() && ::geteuid() == 0) {
        all = QStringList{QStringLiteral("-u"), m_runAs, QStringLiteral("--"), path} + all;
        path = QStringLiteral("runuser");
    }
    return runProgram(path, all, nullptr, why);
}

bool ThrowawayPostgres::pgCtl(const QStringList &args, QString *why) const
{
    // -w with -t 60 makes pg_ctl wait up to 60 s for the start, stop or promotion to finish before
    // it returns.
    return asServer(QStringLiteral("pg_ctl"),
                    QStringList{QStringLiteral("-D"), m_data, QStringLiteral("-l"), m_log,
                                QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60")} +
                        args,
                    why);
}

bool ThrowawayPostgres::crash(QString *why) const
{
    return pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")}, why);
}

bool ThrowawayPostgres::becomeStandbyOf(const ThrowawayPostgres &primary, const QString &name,
                                        QString *why) const
{
    // A stopped server is not stopped again; a failed stop ends the call with the data untouched.
    if (running() && !stop(why))
        return false;
    // The folder itself stays (it belongs to the server's user); what is in it goes.
    QDir data(m_data);
    for (const QString &entry : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString path = data.filePath(entry);
        // Directories go with everything in them, files one by one; the first entry that cannot be
        // removed ends the call with its path in *why.
        if (!(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path))) {
            if (why)
                *why = QStringLiteral("cannot empty ") + path;
            return false;
        }
    }
    // -R: standby.signal and primary_conninfo, naming the standby for synchronous_standby_names.
    if (!asServer(QStringLiteral("pg_basebackup"),
                  {QStringLiteral("-D"), m_data, QStringLiteral("-R"), QStringLiteral("-X"),
                   QStringLiteral("stream"), QStringLiteral("--checkpoint=fast"),
                   QStringLiteral("--no-sync"), QStringLiteral("-d"),
                   QStringLiteral("host=%1 port=%2 user=%3 application_name=%4")
                       .arg(quoted(primary.m_host))
                       .arg(primary.m_port)
                       .arg(quoted(primary.m_user), quoted(name))},
                  why))
        return false;
    // The backup brought the primary's socket and port: this server keeps its own.
    QFile conf(m_data + QStringLiteral("/postgresql.auto.conf"));
    if (!conf.open(QIODevice::Append)) {
        if (why)
            *why = conf.fileName() + QStringLiteral(": ") + conf.errorString();
        return false;
    }
    // These lines follow what the backup wrote, and PostgreSQL takes the last value of a setting,
    // so this server's own port and socket folder win.
    conf.write(QStringLiteral("port = %1\nunix_socket_directories = '%2'\n")
                   .arg(m_port)
                   .arg(m_host)
                   .toUtf8());
    conf.close();
    return start(why);
}

bool ThrowawayPostgres::promote(QString *why) const
{
    return pgCtl({QStringLiteral("promote")}, why);
}

bool ThrowawayPostgres::stop(QString *why) const
{
    return pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")}, why);
}

bool ThrowawayPostgres::start(QString *why) const
{
    return pgCtl({QStringLiteral("start")}, why);
}

bool ThrowawayPostgres::running() const
{
    // No message is kept: false means only that pg_ctl status did not succeed.
    return pgCtl({QStringLiteral("status")}, nullptr);
}

} // namespace bt::test

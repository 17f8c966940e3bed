#include "ThrowawayPostgres.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace bt::test
{

namespace
{

// A value of a libpq connection string, quoted.
QString quoted(const QString &value)
{
    QString v = value;
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    return u'\'' + v + u'\'';
}

bool runProgram(const QString &program, const QStringList &args, QString *output, QString *why)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        if (why)
            *why = program + QStringLiteral(": ") + p.errorString();
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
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

ThrowawayPostgres::ThrowawayPostgres()
{
    const auto read = [this](const char *name) {
        const QString v = qEnvironmentVariable(name);
        if (v.isEmpty())
            m_missing << QString::fromLatin1(name);
        return v;
    };
    m_host = read("BENCHTERM_TEST_PGHOST");
    m_port = read("BENCHTERM_TEST_PGPORT").toInt();
    m_user = read("BENCHTERM_TEST_PGUSER");
    m_data = read("BENCHTERM_TEST_PGDATA");
    m_bin = read("BENCHTERM_TEST_PGBIN");
    m_log = read("BENCHTERM_TEST_PGLOG");
    m_runAs = qEnvironmentVariable("BENCHTERM_TEST_PGRUNAS"); // empty: run pg_ctl as we are
}

QString ThrowawayPostgres::url(const QString &database, const QString &user) const
{
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(quoted(m_host))
        .arg(m_port)
        .arg(quoted(database), quoted(user.isEmpty() ? m_user : user));
}

bool ThrowawayPostgres::createDatabase(const QString &name, QString *why) const
{
    return runProgram(m_bin + QStringLiteral("/createdb"),
                      {QStringLiteral("-h"), m_host, QStringLiteral("-p"), QString::number(m_port),
                       QStringLiteral("-U"), m_user, QStringLiteral("--"), name},
                      nullptr, why);
}

bool ThrowawayPostgres::sql(const QString &database, const QString &statements, QString *output,
                            QString *why) const
{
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
    const QByteArray rest = f.readAll();
    f.seek(0);
    f.write(line.toUtf8() + '\n' + rest);
    f.close();
    return pgCtl({QStringLiteral("reload")}, why);
}

bool ThrowawayPostgres::pgCtl(const QStringList &args, QString *why) const
{
    QString program = m_bin + QStringLiteral("/pg_ctl");
    QStringList all{QStringLiteral("-D"), m_data,
                    QStringLiteral("-l"), m_log,
                    QStringLiteral("-w"), QStringLiteral("-t"),
                    QStringLiteral("60")};
    all << args;
    if (!m_runAs.isEmpty() && ::geteuid() == 0) {
        all = QStringList{QStringLiteral("-u"), m_runAs, QStringLiteral("--"), program} + all;
        program = QStringLiteral("runuser");
    }
    return runProgram(program, all, nullptr, why);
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
    return pgCtl({QStringLiteral("status")}, nullptr);
}

} // namespace bt::test

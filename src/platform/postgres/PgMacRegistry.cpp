/*
 * Keeps a PostgreSQL table of MAC addresses that benches reserve, confirm or skip, using libpq in
 * non-blocking mode. Each public call first sets one deadline with startCall, and every socket
 * wait in it stops at that deadline: connecting, migrating and each statement. ensureConnected
 * opens a connection on demand, brings the schema up to kSchemaVersion, retakes the bench's
 * identity as a session advisory lock and reads the standby settings. runConnected runs a
 * statement and retries it once on a new connection when the old one was lost. Failures come back
 * as operator messages, with any password from the url blanked out.
 */
#include "PgMacRegistry.h"

#include "SocketWait.h"
#include "StandbyCheck.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace bt
{

namespace
{

// Migrations in order; a bench applies those above the version the table records.
struct Migration {
    // The number recorded in benchterm_schema_version once the statements have run. The entries
    // are 1, 2 and 3 in order, so with the static_assert below the newest equals kSchemaVersion.
    int version;
    // They run one by one inside migrate's transaction, so a failure rolls back the whole upgrade,
    // including earlier versions applied in the same call.
    std::vector<const char *> statements;
};

const Migration kMigrations[] = {
    {1,
     {"CREATE TABLE benchterm_mac_address ("
      " address macaddr PRIMARY KEY,"
      " serial text NOT NULL,"
      " bench text NOT NULL,"
      " folder text NOT NULL,"
      " list_row bigint NOT NULL,"
      " reserved_at timestamptz NOT NULL DEFAULT now(),"
      " confirmed_at timestamptz NULL,"
      " report_line text NULL)"}},
    // Bench identities, the send that made an entry, skipped entries.
    {2,
     {"ALTER TABLE benchterm_mac_address"
      " ADD COLUMN bench_id text NULL,"
      " ADD COLUMN attempt text NULL,"
      " ADD COLUMN list_id text NULL,"
      " ADD COLUMN skipped_at timestamptz NULL,"
      " ADD COLUMN skip_reason text NULL",
      "CREATE INDEX benchterm_mac_address_open ON benchterm_mac_address (bench_id)"
      " WHERE confirmed_at IS NULL AND skipped_at IS NULL",
      "CREATE TABLE benchterm_bench ("
      " bench_id text PRIMARY KEY,"
      " name text NOT NULL,"
      " folder text NOT NULL,"
      " host text NOT NULL,"
      " pid bigint NOT NULL,"
      " claimed_at timestamptz NOT NULL DEFAULT now())"}},
    // The line of the list file a row was on, as its operator reads it; null before.
    {3, {"ALTER TABLE benchterm_mac_address ADD COLUMN list_line bigint NULL"}},
};
// Adding a migration without raising kSchemaVersion, or the reverse, stops the build. ensureSchema
// compares the table's highest version with that constant.
static_assert(int(std::size(kMigrations)) == PgMacRegistry::kSchemaVersion);

// The columns of an entry, in the order entryAt reads them; times as milliseconds since the
// epoch, whatever the session's time zone and date style.
#define BT_ENTRY_COLUMNS                                                                           \
    "address::text, serial, bench, folder, list_row,"                                              \
    " round(extract(epoch FROM reserved_at) * 1000)::bigint,"                                      \
    " round(extract(epoch FROM confirmed_at) * 1000)::bigint, report_line,"                        \
    " coalesce(bench_id, ''), coalesce(attempt, ''),"                                              \
    " round(extract(epoch FROM skipped_at) * 1000)::bigint, skip_reason,"                          \
    " coalesce(list_line, -1)"

// A list line of -1 is stored as null through nullif. A duplicate address breaks the primary key
// with SQLSTATE 23505, which reserve turns into a lookup of the holder. On success, RETURNING
// gives the new row, defaults included, in entryAt's column order.
const char kInsert[] =
    "INSERT INTO benchterm_mac_address"
    " (address, serial, bench, folder, list_row, bench_id, attempt, list_id, list_line)"
    " VALUES ($1::macaddr, $2, $3, $4, $5::bigint, $6, $7, $8, nullif($9::bigint, -1))"
    " RETURNING " BT_ENTRY_COLUMNS;
const char kSelectOne[] =
    "SELECT " BT_ENTRY_COLUMNS " FROM benchterm_mac_address WHERE address = $1::macaddr";
// $1 is the literal built by arrayLiteral. Addresses not in the table give no row, so the result
// may be shorter than the list.
const char kFind[] =
    "SELECT " BT_ENTRY_COLUMNS " FROM benchterm_mac_address WHERE address = ANY($1::macaddr[])";
// A second confirmation keeps the first time but writes the new report line. Only the bench's own
// row matches, and RETURNING lets confirm tell a match from none.
const char kConfirm[] = "UPDATE benchterm_mac_address"
                        " SET confirmed_at = coalesce(confirmed_at, now()), report_line = $3"
                        " WHERE address = $1::macaddr AND bench_id = $2 RETURNING address";
// Skipping never touches a confirmed entry; an entry that is not there is nothing to skip.
const char kSkip[] = "UPDATE benchterm_mac_address"
                     " SET skipped_at = coalesce(skipped_at, now()), skip_reason = $3"
                     " WHERE address = $1::macaddr AND bench_id = $2 AND confirmed_at IS NULL";
// Lists the open entries of one bench, neither confirmed nor skipped. The address breaks ties
// between equal reservation times, so the order is fixed.
const char kUnconfirmed[] = "SELECT " BT_ENTRY_COLUMNS " FROM benchterm_mac_address"
                            " WHERE bench_id = $1 AND confirmed_at IS NULL AND skipped_at IS NULL"
                            " ORDER BY reserved_at, address";
// A bench's identity is held by a session-level advisory lock of its connection: the server
// lets it go when the connection ends, however it ends.
const char kClaim[] = "SELECT pg_try_advisory_lock(hashtextextended('benchterm-bench:' || $1, 0))";
// Claiming an id again overwrites its row, so the row names the last bench that took the lock, and
// claimed_at is reset.
const char kClaimed[] = "INSERT INTO benchterm_bench (bench_id, name, folder, host, pid)"
                        " VALUES ($1, $2, $3, $4, $5::bigint) ON CONFLICT (bench_id) DO UPDATE"
                        " SET name = EXCLUDED.name, folder = EXCLUDED.folder,"
                        " host = EXCLUDED.host, pid = EXCLUDED.pid, claimed_at = now()";
// The server formats the claim time, in the session's time zone, for the message in takeIdentity.
const char kClaimHolder[] = "SELECT name, folder, host, pid,"
                            " to_char(claimed_at, 'YYYY-MM-DD HH24:MI:SS')"
                            " FROM benchterm_bench WHERE bench_id = $1";
#undef BT_ENTRY_COLUMNS

// The SQLSTATE for unique_violation. reserve uses it to tell an address that is already registered
// from every other failure.
const char kUniqueViolation[] = "23505";

// Lets a unique_ptr free a PGresult with PQclear when a Reply drops or replaces it.
struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};

// libpq's message on one line: it breaks its hints onto tab-indented lines, which a message
// box would show as a ragged block.
QString trimmedMessage(const char *text)
{
    // A null message gives an empty string.
    return QString::fromUtf8(text ? text : "").simplified();
}

// The column holds epoch milliseconds as text, computed in the entry column list. A null, such as
// an unconfirmed entry's confirmed_at, gives an invalid QDateTime.
QDateTime timeAt(const PGresult *r, int row, int column)
{
    if (PQgetisnull(r, row, column))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(std::strtoll(PQgetvalue(r, row, column), nullptr, 10),
                                          Qt::UTC);
}

// A null gives a null QString, which callers can tell from an empty text. The length comes from
// libpq, not from a terminator.
QString textAt(const PGresult *r, int row, int column)
{
    if (PQgetisnull(r, row, column))
        return QString();
    return QString::fromUtf8(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

// Column numbers follow the entry column list. row and line are read without a null check because
// list_row is NOT NULL and list_line is coalesced to -1.
RegistryEntry entryAt(const PGresult *r, int row)
{
    RegistryEntry e;
    e.address = textAt(r, row, 0);
    e.serial = textAt(r, row, 1);
    e.bench = textAt(r, row, 2);
    e.folder = textAt(r, row, 3);
    e.row = std::strtoll(PQgetvalue(r, row, 4), nullptr, 10);
    e.reservedAt = timeAt(r, row, 5);
    e.confirmedAt = timeAt(r, row, 6);
    e.reportLine = textAt(r, row, 7);
    e.benchId = textAt(r, row, 8);
    e.attempt = textAt(r, row, 9);
    e.skippedAt = timeAt(r, row, 10);
    e.skipReason = textAt(r, row, 11);
    e.line = std::strtoll(PQgetvalue(r, row, 12), nullptr, 10);
    return e;
}

// A PostgreSQL array literal of the texts, each element quoted: "{"a","b"}".
QByteArray arrayLiteral(const QStringList &texts)
{
    // Each element is quoted, with '"' and '\' escaped by a backslash. The UTF-8 bytes of other
    // characters never equal those two, so escaping byte by byte is enough. For example, the texts
    // a and x"y give {"a","x\"y"}.
    QByteArray out = "{";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i)
            out += ',';
        out += '"';
        for (const char c : texts[i].toUtf8()) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    out += '}';
    return out;
}

// libpq takes a url as a connection string when it holds "=" or starts with a URI prefix;
// anything else is a database name on the default server.
bool isConnectionString(const QString &url)
{
    return url.contains(u'=') || url.startsWith(QLatin1String("postgresql://")) ||
           url.startsWith(QLatin1String("postgres://"));
}

// The password texts a url may carry, as written (percent-escapes and quotes kept or not):
// in a URI's user info or its password parameter, or as a password keyword. Whatever libpq
// says about a url is shown with these blanked out, even when the url is malformed.
QStringList secretsOf(const QString &url)
{
    // Each candidate is kept as written and also percent-decoded when that differs, since a
    // message may echo either form. Empty candidates are dropped.
    QStringList out;
    const auto add = [&out](const QString &text) {
        if (text.isEmpty())
            return;
        out << text;
        const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
        if (decoded != text && !decoded.isEmpty())
            out << decoded;
    };
    for (const QLatin1String scheme :
         {QLatin1String("postgresql://"), QLatin1String("postgres://")}) {
        if (!url.startsWith(scheme))
            continue;
        const QString rest = url.mid(scheme.size());
        const qsizetype authorityEnd = rest.indexOf(QRegularExpression(QStringLiteral("[/?]")));
        const QString authority = authorityEnd < 0 ? rest : rest.left(authorityEnd);
        // The authority ends at the first '/' or '?'. The last '@' in it ends the user info, so an
        // unescaped '@' inside the password stays with the password.
        const qsizetype at = authority.lastIndexOf(u'@');
        if (at >= 0) {
            const QString userInfo = authority.left(at);
            if (const qsizetype colon = userInfo.indexOf(u':'); colon >= 0)
                add(userInfo.mid(colon + 1));
        }
        // Matches password= in the query string, up to the next '&'.
        static const QRegularExpression parameter(QStringLiteral("[?&]password=([^&]*)"));
        for (auto m = parameter.globalMatch(rest); m.hasNext();)
            add(m.next().captured(1));
    }
    // A keyword value is either single-quoted with backslash escapes, possibly left unclosed, or a
    // run of non-spaces.
    static const QRegularExpression keyword(
        QStringLiteral("(?:^|\\s)password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'?|\\S+)"));
    for (auto m = keyword.globalMatch(url); m.hasNext();) {
        QString value = m.next().captured(1);
        add(value);
        // A quoted value is also added without its quotes, so password='a b' adds both 'a b' and a
        // b. An unclosed quote loses only the opening one.
        if (value.startsWith(u'\''))
            add(value.mid(1, value.endsWith(u'\'') && value.size() > 1 ? value.size() - 2 : -1));
    }
    // The longest first, so that a password inside another candidate is blanked whole.
    std::sort(out.begin(), out.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return out;
}

QString withoutSecrets(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets)
        text.replace(secret, QStringLiteral("******"));
    return text;
}

// where is the server description shown in messages, and password tells whether the url carries
// one. error is libpq's parse message, empty when the url parsed.
struct ParsedUrl {
    QString where;
    bool password = false;
    QString error;
};

ParsedUrl parseUrl(const QString &url)
{
    ParsedUrl p;
    if (!isConnectionString(url)) {
        // A bare name goes to libpq as the database without parsing, so bench is shown as
        // dbname=bench.
        p.where = QStringLiteral("dbname=") + url;
        return p;
    }
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(url.toUtf8().constData(), &error);
    if (!options) {
        // libpq quotes the token it could not read, which may be the password itself.
        const QStringList secrets = secretsOf(url);
        p.password = !secrets.isEmpty();
        p.error =
            error ? withoutSecrets(trimmedMessage(error), secrets) : QStringLiteral("内存不足");
        PQfreemem(error);
        return p;
    }
    // Only these keywords, when set, go into the description. The password only sets the flag, and
    // every other keyword is left out.
    static const char *const shown[] = {"service", "host", "hostaddr", "port", "dbname", "user"};
    QStringList parts;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        if (std::strcmp(o->keyword, "password") == 0)
            p.password = true;
        else if (std::any_of(std::begin(shown), std::end(shown),
                             [o](const char *k) { return std::strcmp(k, o->keyword) == 0; }))
            parts << QString::fromUtf8(o->keyword) + u'=' + QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    p.where = parts.isEmpty() ? QStringLiteral("（默认服务器）") : parts.join(u' ');
    return p;
}

// The server's connect_timeout for this connection in seconds (libpq's rule: at least 2);
// 0 when the url turned it off.
int connectTimeoutOf(PGconn *conn)
{
    // connect_timeout=1 gives 2 and 0 gives 0. The url's value wins over the 5 that openConnection
    // passes, so with none in the url the result is 5.
    int seconds = 0;
    PQconninfoOption *options = PQconninfo(conn);
    for (const PQconninfoOption *o = options; o && o->keyword; ++o) {
        if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val)
            seconds = std::atoi(o->val);
    }
    PQconninfoFree(options);
    return seconds <= 0 ? 0 : std::max(seconds, 2);
}

// Asks the server to stop the statement running on conn, from a thread of its own: the
// request opens a connection of its own, which may hang on a server that has gone away.
void cancelInBackground(PGconn *conn)
{
    // The PGcancel does not depend on the connection, so run can finish conn right after this
    // call. The thread owns the cancel object and frees it; the error text it gets is dropped.
    PGcancel *cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }).detach();
}

} // namespace

// Records how a statement ended. Statement means the server refused it and the connection is still
// open. Lost means the connection broke and was dropped. TimedOut means the deadline passed, the
// statement was cancelled and the connection was dropped.
struct PgMacRegistry::Reply {
    enum class Failure { None, Statement, Lost, TimedOut };
    std::unique_ptr<PGresult, ResultDeleter> result;
    Failure failure = Failure::None;
    QString error;    // the server's words, or ours for a time-out
    QString sqlState; // of a failed statement
    bool ok() const { return failure == Failure::None; }
    int rows() const { return result ? PQntuples(result.get()) : 0; }
};

// Every refusal is decided here, once; ensureConnected returns m_refusal without touching the
// network.
PgMacRegistry::PgMacRegistry(const RegistryConfig &config, std::chrono::milliseconds timeLimit)
    : m_url(config.url), m_bench(config.bench), m_timeLimit(timeLimit)
{
    const ParsedUrl parsed = parseUrl(config.url);
    m_where = parsed.where;
    const QString source = config.source.isEmpty() ? QStringLiteral("配置") : config.source;
    m_secrets = secretsOf(config.url);
    // An unparsable url without a password reports libpq's words. A password, parsed or not, is
    // refused with instructions to move it to a password file, and m_where hides an unparsable
    // url. An empty url means no registry is configured.
    if (!parsed.error.isEmpty() && !parsed.password) {
        m_where = QStringLiteral("（无法解析的连接串）");
        m_refusal =
            QStringLiteral("MAC地址注册库的连接串（%1）无法解析：%2").arg(source, parsed.error);
    } else if (parsed.password) {
        // Also when the url is malformed: the password has to go first, wherever it is.
        m_where = parsed.error.isEmpty() ? m_where : QStringLiteral("（无法解析的连接串）");
        m_refusal = QStringLiteral("MAC地址注册库的连接串（%1）里写有密码，程序拒绝使用。"
                                   "请从连接串中删去密码，把它写进操作员的 ~/.pgpass 文件"
                                   "（或环境变量 PGPASSFILE 指向的文件，权限 0600），"
                                   "格式为 主机:端口:数据库:用户:密码。")
                        .arg(source);
    } else if (config.url.trimmed().isEmpty()) {
        m_refusal = QStringLiteral("没有配置MAC地址注册库");
    }
}

PgMacRegistry::~PgMacRegistry()
{
    drop();
}

// Sets one deadline per public call, shared by every wait the call makes, so reconnecting,
// migrating and retrying all count against the same m_timeLimit.
void PgMacRegistry::startCall()
{
    m_deadline = Clock::now() + m_timeLimit;
}

// A second call finds m_conn null and does nothing. PQfinish ends the session, which frees its
// advisory lock.
void PgMacRegistry::drop()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

// Waits in slices of at most a second until `until`. A positive answer from waitForSocketReady
// means ready. A negative one returns false with why as it was left. Zero only starts the next
// slice. A socket number below 0 means libpq holds no connection.
bool PgMacRegistry::waitForSocket(bool write, Clock::time_point until, QString *why)
{
    const int fd = PQsocket(m_conn);
    if (fd < 0) {
        *why = trimmedMessage(PQerrorMessage(m_conn));
        return false;
    }
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            break;
        const int n = waitForSocketReady(fd, write, int(std::min<long long>(left, 1000)), why);
        if (n > 0)
            return true;
        if (n < 0)
            return false;
    }
    const double seconds = std::chrono::duration<double>(m_timeLimit).count();
    *why = QStringLiteral("MAC地址注册库 %1 秒内没有回答（%2）").arg(seconds).arg(m_where);
    return false;
}

bool PgMacRegistry::openConnection(QString *why)
{
    // Set before dbname, so that the url's own values win; the client encoding after it.
    const char *keywords[] = {"fallback_application_name", "connect_timeout", "dbname",
                              "client_encoding", nullptr};
    const QByteArray url = m_url.toUtf8();
    const char *values[] = {"benchterm", "5", url.constData(), "UTF8", nullptr};
    // The final 1 makes libpq read the dbname value as a connection string or URI, so the url's
    // keywords take the place of those given here. A null return means libpq could not allocate.
    m_conn = PQconnectStartParams(keywords, values, 1);
    if (!m_conn) {
        *why = QStringLiteral("内存不足");
        return false;
    }
    // Connect waits end at the sooner of the call's deadline and connect_timeout. With a 10-second
    // limit and the default 5, connecting gives up after 5 seconds.
    auto until = m_deadline;
    if (const int seconds = connectTimeoutOf(m_conn))
        until = std::min(until, Clock::now() + std::chrono::seconds(seconds));
    // libpq's non-blocking connect starts by waiting for the socket to be writable. Each
    // PQconnectPoll then says which way to wait next.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(m_conn) != CONNECTION_BAD && state != PGRES_POLLING_OK &&
           state != PGRES_POLLING_FAILED) {
        if (!waitForSocket(state == PGRES_POLLING_WRITING, until, why)) {
            drop();
            return false;
        }
        state = PQconnectPoll(m_conn);
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString said = withoutSecrets(trimmedMessage(PQerrorMessage(m_conn)), m_secrets);
        // The server asked for a password and libpq found none (no ~/.pgpass line, or a file
        // others may read, which libpq ignores); or one was sent and the server said no.
        if (PQconnectionNeedsPassword(m_conn)) {
            m_problem = RegistryProblem::PasswordMissing;
            *why = QStringLiteral("服务器要求密码，但没有找到这个服务器的密码（%1）").arg(said);
        } else if (PQconnectionUsedPassword(m_conn) &&
                   said.contains(QLatin1String("password"), Qt::CaseInsensitive)) {
            m_problem = RegistryProblem::PasswordRefused;
            *why = QStringLiteral("服务器拒绝了密码（%1）").arg(said);
        } else {
            *why = said;
        }
        drop();
        return false;
    }
    // Non-blocking mode means sending a statement never stalls inside libpq; run waits on the
    // socket itself, against the deadline.
    PQsetnonblocking(m_conn, 1);
    return true;
}

// Sends one statement with text parameters, flushes it, then reads every result until libpq has
// none. m_conn must already be open. The reply keeps one result and is ok only for COMMAND_OK or
// TUPLES_OK; each call adds one to m_statements.
PgMacRegistry::Reply PgMacRegistry::run(const char *sql, const QList<QByteArray> &params)
{
    Reply reply;
    ++m_statements;
    std::vector<const char *> values;
    for (const QByteArray &p : params)
        values.push_back(p.constData());
    // Without a message of its own, it takes the connection's message. A connection gone bad turns
    // the failure into Lost and is dropped, so runConnected can retry on a new one.
    auto lostOrFailed = [this, &reply](QString error) {
        reply.error = error.isEmpty() ? trimmedMessage(PQerrorMessage(m_conn)) : error;
        reply.failure = Reply::Failure::Statement;
        if (PQstatus(m_conn) == CONNECTION_BAD) {
            reply.failure = Reply::Failure::Lost;
            drop();
        }
        return std::move(reply);
    };
    // After a time-out the connection is in an unknown state, so the server is asked to cancel and
    // the connection is dropped rather than reused.
    auto timedOut = [this, &reply](QString error) {
        reply.error = error;
        reply.failure = Reply::Failure::TimedOut;
        cancelInBackground(m_conn);
        drop();
        return std::move(reply);
    };

    if (!PQsendQueryParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0))
        return lostOrFailed(QString());
    // A long parameter may not fit the socket at once.
    for (;;) {
        const int left = PQflush(m_conn);
        if (left < 0)
            return lostOrFailed(QString());
        if (left == 0)
            break;
        QString why;
        if (!waitForSocket(true, m_deadline, &why))
            return timedOut(why);
        if (!PQconsumeInput(m_conn))
            return lostOrFailed(QString());
    }
    for (;;) {
        while (PQisBusy(m_conn)) {
            QString why;
            if (!waitForSocket(false, m_deadline, &why))
                return timedOut(why);
            if (!PQconsumeInput(m_conn))
                return lostOrFailed(QString());
        }
        // Results are read until null; the connection cannot take another statement before that.
        PGresult *r = PQgetResult(m_conn);
        if (!r)
            break;
        // One statement gives one result; an error, when there is one, is what counts.
        if (!reply.result || PQresultStatus(r) == PGRES_FATAL_ERROR)
            reply.result.reset(r);
        else
            PQclear(r);
    }
    // No result at all counts as a failed statement.
    const ExecStatusType status =
        reply.result ? PQresultStatus(reply.result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return reply;
    // The SQLSTATE is kept so reserve can tell a duplicate address from other errors.
    if (reply.result)
        reply.sqlState =
            QString::fromLatin1(PQresultErrorField(reply.result.get(), PG_DIAG_SQLSTATE));
    return lostOrFailed(reply.result ? trimmedMessage(PQresultErrorMessage(reply.result.get()))
                                     : QString());
}

bool PgMacRegistry::ensureConnected(QString *why)
{
    // Unreachable is the default verdict. openConnection may narrow it to a password problem, and
    // a refusal sets Configuration.
    m_problem = RegistryProblem::Unreachable;
    if (!m_refusal.isEmpty()) {
        m_problem = RegistryProblem::Configuration;
        *why = m_refusal;
        return false;
    }
    // A kept connection is reused only when it is open and idle. One still inside a transaction,
    // failed or not, is replaced.
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return true;
    drop();
    if (!openConnection(why))
        return false;
    // A new connection must pass three steps in this order. The schema comes before anything reads
    // the tables, the identity only when one was claimed, then the standby settings. Any failure
    // drops the connection, so the next call starts over.
    if (ensureSchema(why) && (m_benchId.isEmpty() || takeIdentity(why)) && learnStandby(why))
        return true;
    drop();
    return false;
}

// Takes the advisory lock for m_benchId. The lock belongs to this connection, so each new
// connection takes it again and dropping the connection gives it up.
bool PgMacRegistry::takeIdentity(QString *why)
{
    const QByteArray id = m_benchId.toUtf8();
    Reply r = run(kClaim, {id});
    if (!r.ok()) {
        *why = r.error;
        return false;
    }
    // pg_try_advisory_lock answers at once. 't' means this session got the lock, so its holder row
    // is written. Anything else means another session holds it.
    if (std::strcmp(PQgetvalue(r.result.get(), 0, 0), "t") == 0) {
        r = run(kClaimed,
                {id, m_bench.toUtf8(), m_folder.toUtf8(), QSysInfo::machineHostName().toUtf8(),
                 QByteArray::number(QCoreApplication::applicationPid())});
        if (!r.ok()) {
            *why = r.error;
            return false;
        }
        return true;
    }
    QString holder = QStringLiteral("另一个程序");
    // When the holder row is absent or cannot be read, the message names only another program.
    if (r = run(kClaimHolder, {id}); r.ok() && r.rows() > 0) {
        const PGresult *h = r.result.get();
        holder = QStringLiteral("工位“%1”（主机 %2，文件夹 %3，进程 %4，自 %5 起）")
                     .arg(textAt(h, 0, 0), textAt(h, 0, 2), textAt(h, 0, 1), textAt(h, 0, 3),
                          textAt(h, 0, 4));
    }
    *why = QStringLiteral("本工位的标识 %1（程序文件夹中的 benchterm-id.txt）正由%2使用。两个"
                          "程序不能用同一个标识写入MAC地址：这多半是同一个程序文件夹的副本。"
                          "请在另一个程序中退出MAC导入升级；若这个文件夹是复制来的，请删除它的 "
                          "benchterm-id.txt，程序会生成新的标识。")
               .arg(m_benchId, holder);
    return false;
}

// Tries at most twice. A statement whose connection was lost is run once more on a new one; a
// refused or timed-out statement is not. True means a reply is there, failed or not, so callers
// still check reply->ok(). False means no connection could be made, with why set.
bool PgMacRegistry::runConnected(const char *sql, const QList<QByteArray> &params, Reply *reply,
                                 QString *why)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureConnected(why))
            return false;
        *reply = run(sql, params);
        if (reply->failure != Reply::Failure::Lost)
            break;
    }
    return true;
}

bool PgMacRegistry::ensureSchema(QString *why)
{
    // to_regclass returns null for an unknown table, so the first bench sees false and migrates
    // from nothing.
    Reply r = run("SELECT to_regclass('benchterm_schema_version') IS NOT NULL");
    if (r.ok() && std::strcmp(PQgetvalue(r.result.get(), 0, 0), "t") == 0)
        r = run("SELECT coalesce(max(version), 0) FROM benchterm_schema_version");
    else if (r.ok())
        return migrate(why);
    if (!r.ok()) {
        *why = r.error;
        return false;
    }
    const int version = std::atoi(PQgetvalue(r.result.get(), 0, 0));
    // Equal means nothing to do and lower means migrate. Higher means the tables hold what this
    // program does not know, so it refuses.
    if (version == kSchemaVersion)
        return true;
    if (version < kSchemaVersion)
        return migrate(why);
    *why = QStringLiteral("MAC地址注册库的表结构版本（%1）比本程序认识的（%2）新，请升级本程序")
               .arg(version)
               .arg(kSchemaVersion);
    return false;
}

// Runs in one transaction under a transaction-level advisory lock, released at COMMIT or ROLLBACK.
// The version is read again after the lock, so a bench that waited finds the work done. A table at
// version 1 gets migrations 2 and 3 and a version row for each.
bool PgMacRegistry::migrate(QString *why)
{
    const auto fail = [this, why](const Reply &r) {
        *why = QStringLiteral("无法建立MAC地址注册库的表：%1").arg(r.error);
        // A lost connection leaves m_conn null, so ROLLBACK is sent only to a connection still
        // inside the transaction.
        if (m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            run("ROLLBACK");
        return false;
    };
    Reply r = run("BEGIN");
    if (!r.ok())
        return fail(r);
    // Benches starting together wait here for the first to finish, then find nothing to do.
    if (r = run("SELECT pg_advisory_xact_lock($1::bigint)", {QByteArray::number(kSchemaLockKey)});
        !r.ok())
        return fail(r);
    if (r = run("CREATE TABLE IF NOT EXISTS benchterm_schema_version ("
                " version integer PRIMARY KEY,"
                " applied_at timestamptz NOT NULL DEFAULT now())");
        !r.ok())
        return fail(r);
    if (r = run("SELECT coalesce(max(version), 0) FROM benchterm_schema_version"); !r.ok())
        return fail(r);
    const int version = std::atoi(PQgetvalue(r.result.get(), 0, 0));
    for (const Migration &m : kMigrations) {
        if (m.version <= version)
            continue;
        for (const char *statement : m.statements) {
            if (r = run(statement); !r.ok())
                return fail(r);
        }
        if (r = run("INSERT INTO benchterm_schema_version (version) VALUES ($1::integer)",
                    {QByteArray::number(m.version)});
            !r.ok())
            return fail(r);
    }
    if (r = run("COMMIT"); !r.ok())
        return fail(r);
    return true;
}

// Only a lost or timed-out connection fails the connect; a refused query leaves the settings
// unknown. count(sync_state) counts only the rows whose state this role may see.
bool PgMacRegistry::learnStandby(QString *why)
{
    // One round trip. pg_stat_replication shows every role its rows; their states only to
    // roles with the rights of pg_read_all_stats.
    Reply r = run("SELECT current_setting('synchronous_commit'),"
                  " current_setting('synchronous_standby_names'),"
                  " count(*), count(sync_state),"
                  " count(*) FILTER (WHERE sync_state IN ('sync', 'quorum'))"
                  " FROM pg_stat_replication");
    if (r.failure == Reply::Failure::Lost || r.failure == Reply::Failure::TimedOut) {
        *why = r.error;
        return false;
    }
    if (!r.ok() || r.rows() != 1)
        return true; // nothing learned; the registry works all the same
    const PGresult *res = r.result.get();
    StandbySettings settings;
    settings.synchronousCommit = textAt(res, 0, 0);
    settings.synchronousStandbyNames = textAt(res, 0, 1);
    settings.senders = std::atoi(PQgetvalue(res, 0, 2));
    settings.sendersShown = std::atoi(PQgetvalue(res, 0, 3));
    settings.synchronous = std::atoi(PQgetvalue(res, 0, 4));
    // A notice becomes due only when it changed and is not empty, so reconnecting with the same
    // settings does not repeat it.
    const QString notice = standbyNotice(settings, m_where);
    if (notice != m_standbyNotice) {
        m_standbyNotice = notice;
        m_noticeDue = !notice.isEmpty();
    }
    return true;
}

// Hands out a due notice once. Later calls return an empty string until the notice changes.
QString PgMacRegistry::takeNotice()
{
    if (!m_noticeDue)
        return QString();
    m_noticeDue = false;
    return m_standbyNotice;
}

bool PgMacRegistry::connect(QString *why)
{
    startCall();
    // A connection kept from an earlier call is asked again, so that a server gone since
    // then is noticed now.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // ensureConnected has just checked a fresh connection. A kept connection is probed by
        // reading the schema version, and if that loses the connection the loop reconnects once.
        const bool fresh = !m_conn;
        if (!ensureConnected(why))
            return false;
        if (fresh)
            return true;
        if (ensureSchema(why))
            return true;
        if (m_conn) // the server answered: the schema is what is wrong
            return false;
    }
    return false;
}

bool PgMacRegistry::claim(const QString &benchId, const QString &folder, QString *why)
{
    startCall();
    // With the same identity and folder on a live connection, the lock is already held.
    if (m_benchId == benchId && m_folder == folder && m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return true;
    // The identity is taken by a connection of its own making.
    drop();
    m_benchId = benchId;
    m_folder = folder;
    if (ensureConnected(why))
        return true;
    // On failure the id is forgotten, so reserve refuses until a claim succeeds; m_folder keeps
    // the new value.
    m_benchId.clear();
    return false;
}

// Ending the connection ends the session, which frees the identity lock.
void PgMacRegistry::release()
{
    drop();
    m_benchId.clear();
}

bool PgMacRegistry::find(const QStringList &addresses, std::vector<RegistryEntry> *found,
                         QString *why)
{
    startCall();
    found->clear();
    // An empty list answers without connecting.
    if (addresses.isEmpty())
        return true;
    Reply r;
    if (!runConnected(kFind, {arrayLiteral(addresses)}, &r, why))
        return false;
    if (!r.ok()) {
        *why = r.error;
        return false;
    }
    for (int i = 0; i < r.rows(); ++i)
        found->push_back(entryAt(r.result.get(), i));
    return true;
}

// Gives Reserved with the new row when the insert succeeds, and Held with the existing row when
// any bench has already registered the address; otherwise it gives an error. The row may vanish
// between the failed insert and the lookup, which gives an error asking to retry.
ReserveResult PgMacRegistry::reserve(const Reservation &reservation)
{
    startCall();
    ReserveResult result;
    const QByteArray address = reservation.address.toUtf8();
    Reply r;
    // Nothing is written without a claimed identity.
    if (m_benchId.isEmpty()) {
        // A url that cannot be used says so first.
        result.error = m_refusal.isEmpty() ? QStringLiteral("本工位还没有在MAC地址注册库中登记标识")
                                           : m_refusal;
        return result;
    }
    if (!runConnected(kInsert,
                      {address, reservation.serial.toUtf8(), m_bench.toUtf8(),
                       reservation.folder.toUtf8(), QByteArray::number(reservation.row),
                       m_benchId.toUtf8(), reservation.attempt.toUtf8(), reservation.list.toUtf8(),
                       QByteArray::number(reservation.line)},
                      &r, &result.error))
        return result;
    if (r.ok()) {
        result.status = ReserveResult::Status::Reserved;
        result.holder = entryAt(r.result.get(), 0);
        return result;
    }
    if (r.sqlState != QLatin1String(kUniqueViolation)) {
        result.error = r.error;
        return result;
    }
    if (!runConnected(kSelectOne, {address}, &r, &result.error))
        return result;
    if (!r.ok()) {
        result.error = r.error;
    } else if (r.rows() == 0) {
        result.error = QStringLiteral("地址 %1 的登记在预留时被占用，随后又被删除，请重试")
                           .arg(reservation.address);
    } else {
        result.status = ReserveResult::Status::Held;
        result.holder = entryAt(r.result.get(), 0);
    }
    return result;
}

// Zero rows back means no row for this address carries this bench's id: the address is absent, or
// another bench reserved it.
bool PgMacRegistry::confirm(const QString &address, const QString &reportLine, QString *why)
{
    startCall();
    Reply r;
    if (!runConnected(kConfirm, {address.toUtf8(), m_benchId.toUtf8(), reportLine.toUtf8()}, &r,
                      why))
        return false;
    if (!r.ok()) {
        *why = r.error;
        return false;
    }
    if (r.rows() == 0) {
        *why = QStringLiteral("MAC地址注册库中没有本工位（%1）发送的地址 %2").arg(m_bench, address);
        return false;
    }
    return true;
}

// An address that is not found, already confirmed or held by another bench changes no row, and
// that still counts as success.
bool PgMacRegistry::skip(const QString &address, const QString &reason, QString *why)
{
    startCall();
    Reply r;
    if (!runConnected(kSkip, {address.toUtf8(), m_benchId.toUtf8(), reason.toUtf8()}, &r, why))
        return false;
    if (!r.ok()) {
        *why = r.error;
        return false;
    }
    return true;
}

// Lists this bench's open entries in kUnconfirmed's order. The list is cleared first, so it is
// empty on failure.
bool PgMacRegistry::unconfirmed(std::vector<RegistryEntry> *found, QString *why)
{
    startCall();
    found->clear();
    Reply r;
    if (!runConnected(kUnconfirmed, {m_benchId.toUtf8()}, &r, why))
        return false;
    if (!r.ok()) {
        *why = r.error;
        return false;
    }
    for (int i = 0; i < r.rows(); ++i)
        found->push_back(entryAt(r.result.get(), i));
    return true;
}

} // namespace bt

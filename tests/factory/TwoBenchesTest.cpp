// Benches against one registry on the throwaway server, each its own program folder, window
// and simulated switch, with overlapping MAC lists (the mistake no folder can see):
// bench A's rows are X0..X5, bench B's X3..X8. B programs X3 first, so A, reaching X3, is
// refused and told that bench B holds it. The server is stopped before A's first Esc (MAC
// programming does not start) and in the middle of B's run (B's next address is not sent and
// the run stops, nothing recorded is lost); started again, the next Esc goes on. In the end
// no address went to two switches, each bench's report agrees with what its switches were
// given, and the registry holds every address given, confirmed, under the bench that gave it.
// A third bench, made as a copy of A's folder (the same identity, the same bench name), is
// refused while A programs and sends nothing after.

#include "platform/postgres/PgMacRegistry.h"
#include "support/Harness.h"
#include "support/ThrowawayPostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

#ifdef BENCHTERM_SWITCHSIM

using namespace bt;
using namespace bt::test;

namespace
{

QString addressOf(int i)
{
    return QStringLiteral("02-00-5e-10-20-%1").arg(i, 2, 16, QChar(u'0'));
}

QString serialOf(const QString &bench, int i)
{
    return QStringLiteral("%1-sn%2").arg(bench).arg(i, 3, 10, QChar(u'0'));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One bench: its registry connection, its window on its own folder, its switch simulator on
// its own COM port, and the list rows first..first+5.
struct Bench {
    Bench(const QString &benchName, const QString &url, int first, int port)
        : name(benchName), comm(port)
    {
        RegistryConfig config;
        config.configured = true;
        config.url = url;
        config.bench = name;
        registry = std::make_unique<PgMacRegistry>(config, std::chrono::seconds(5));

        QByteArray list;
        QByteArray serials;
        for (int i = 0; i < kRows; ++i) {
            list += (serialOf(name, i) + u'\t' + addressOf(first + i) + QStringLiteral("\r\n"))
                        .toLatin1();
            serials += serialOf(name, i).toLatin1() + '\n';
        }
        h = std::make_unique<Harness>();
        ok = writeAll(h->path(QStringLiteral("/MACautro.txt")), list) &&
             writeAll(h->path(QStringLiteral("/macna.txt")), "0\r\n") &&
             writeAll(h->path(QStringLiteral("/serials.txt")), serials);
        record = h->path(QStringLiteral("/switch-record.txt"));
        // The window again, now with the registry (the counter is read at start-up).
        h->window->close();
        h->window.reset();
        MainWindowOptions o;
        o.dialogs = &h->dialogs;
        o.files = h->files.get();
        o.registry = registry.get();
        h->window = std::make_unique<MainWindow>(o);
        h->window->load();
        h->pump(50);

        sim.start(QStringLiteral(BENCHTERM_SWITCHSIM),
                  {"--serials", h->path(QStringLiteral("/serials.txt")), "--next-ms", "300",
                   "--record", record, "--break-ms", "2500"});
        ok = ok && sim.waitForStarted(5000);
        while (ok && !sim.canReadLine() && sim.waitForReadyRead(5000)) {
        }
        const QByteArray device = sim.readLine().trimmed();
        ok = ok && !device.isEmpty();
        variable = QStringLiteral("BENCHTERM_COM%1").arg(comm).toLatin1();
        qputenv(variable.constData(), device);
    }

    ~Bench()
    {
        h.reset();
        unsetenv(variable.constData());
        sim.terminate();
        if (!sim.waitForFinished(3000))
            sim.kill();
        sim.waitForFinished(3000);
    }

    Form1 &form() { return h->window->form(); }

    // The port opened, machine control, then Esc as the operator presses it.
    void openAndMachineControl()
    {
        h->window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(h->window.get()));
        h->openPort(comm, {Answer::Yes});
        QTest::mouseClick(h->window->option2(), Qt::LeftButton);
        h->pump(20);
    }

    void esc()
    {
        // Two windows in one program: the key goes to this window's own focus.
        h->window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(h->window.get()));
        QWidget *to = h->window->focusWidget() ? h->window->focusWidget() : h->window.get();
        QTest::keyClick(to, Qt::Key_Escape);
        h->pump(20);
    }

    // The switch on the line starts again (the operator powers it on).
    void powerCycle()
    {
        sim.write("power\n");
        sim.waitForBytesWritten(1000);
    }

    // What the operator would look at: the status line and the end of the terminal text.
    std::string screen()
    {
        return (QStringLiteral("\n") + name + QStringLiteral(" Label1: ") +
                form().session().ui.Label1.caption() + QStringLiteral("\n") + name +
                QStringLiteral(" text: ") + form().session().ui.RichTextBox1.text().right(600))
                   .toStdString() +
               (form().session().ui.MSComm1.isOpen() ? " (port open)" : " (port closed)") +
               sim.readAllStandardError().toStdString();
    }

    QString lastBox() const
    {
        const auto &shown = h->dialogs.shown();
        return shown.empty() ? QString() : shown.back().text;
    }

    // This bench's folder becomes a copy of the other's (as a PC made from another's disk
    // image): its files, the identity among them.
    bool copyFolderFrom(const Bench &other)
    {
        const QDir from(other.h->path(QString()));
        for (const QString &file : from.entryList(QDir::Files)) {
            if (file == QLatin1String("serials.txt") ||
                file == QLatin1String("switch-record.txt") || file.endsWith(QLatin1String(".lock")))
                continue;
            QFile::remove(h->path(QStringLiteral("/") + file));
            if (!QFile::copy(from.filePath(file), h->path(QStringLiteral("/") + file)))
                return false;
        }
        return true;
    }

    // What the simulator recorded, as the report writes it.
    QByteArray switchesGiven() const { return readAll(record).replace("\n", "\r\n"); }
    QByteArray report() const { return readAll(h->path(QStringLiteral("/macnamac.txt"))); }

    static constexpr int kRows = 6;
    QString name;
    int comm;
    bool ok = false;
    std::unique_ptr<PgMacRegistry> registry;
    std::unique_ptr<Harness> h;
    QProcess sim;
    QString record;
    QByteArray variable;
};

// Both windows share the one event loop: waiting on one keeps the other going.
bool waitFor(Harness &h, const std::function<bool()> &condition, int ms)
{
    return h.waitFor(condition, ms);
}

TEST(TwoBenches, OverlappingListsNeverGiveAnAddressTwiceAndTheServerFailsClosed)
{
    ThrowawayPostgres pg;
    ASSERT_TRUE(pg.available()) << "not started by scripts/with-postgres.sh: "
                                << pg.missing().toStdString();
    QString why;
    ASSERT_TRUE(pg.createDatabase(QStringLiteral("two_benches"), &why)) << why.toStdString();
    const QString url = pg.url(QStringLiteral("two_benches"));

    Bench a(QStringLiteral("bench-a"), url, 0, 6);
    Bench b(QStringLiteral("bench-b"), url, 3, 7);
    ASSERT_TRUE(a.ok && b.ok);
    auto trace = [&] {
        return ("\nA record:\n" + a.switchesGiven() + "A report:\n" + a.report() + "B record:\n" +
                b.switchesGiven() + "B report:\n" + b.report() +
                "A: " + a.h->journal.dump().c_str() + "\nB: " + b.h->journal.dump().c_str())
                   .toStdString() +
               a.screen() + b.screen();
    };

    // The server is down before the run: Esc does not start MAC programming.
    ASSERT_TRUE(pg.stop(&why)) << why.toStdString();
    a.openAndMachineControl();
    ASSERT_TRUE(a.form().session().mode.ctrlb) << trace();
    a.esc();
    EXPECT_FALSE(a.form().session().mac.ctrlc);
    EXPECT_TRUE(a.lastBox().contains(QStringLiteral("注册库"))) << a.lastBox().toStdString();
    ASSERT_TRUE(pg.start(&why)) << why.toStdString();
    a.esc();
    ASSERT_TRUE(a.form().session().mac.ctrlc) << a.lastBox().toStdString() << trace();

    // A third bench with A's name and a copy of A's folder, identity and all: while A is
    // programming, its Esc is refused, and it says why.
    Bench c(QStringLiteral("bench-a"), url, 0, 8);
    ASSERT_TRUE(c.ok);
    ASSERT_TRUE(c.copyFolderFrom(a));
    c.openAndMachineControl();
    c.esc();
    EXPECT_FALSE(c.form().session().mac.ctrlc);
    EXPECT_TRUE(c.lastBox().contains(QStringLiteral("benchterm-id.txt")))
        << c.lastBox().toStdString();

    b.openAndMachineControl();
    b.esc();
    ASSERT_TRUE(b.form().session().mac.ctrlc) << b.lastBox().toStdString() << trace();

    // B's first switch takes X3 before A gets there.
    b.powerCycle();
    ASSERT_TRUE(waitFor(
        *b.h, [&] { return b.form().session().mac.macna >= 1; }, 30000))
        << trace();
    a.powerCycle();
    ASSERT_TRUE(waitFor(
        *a.h, [&] { return !a.form().session().mac.ctrlc; }, 60000))
        << trace();
    EXPECT_DOUBLE_EQ(a.form().session().mac.macna, 3) << trace();
    const QString refusal = a.lastBox();
    EXPECT_TRUE(refusal.contains(QStringLiteral("工位“bench-b”"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(addressOf(3))) << refusal.toStdString();

    // A has stopped and let its identity go: the copy may claim it now, but every address it
    // holds from its stale copy is spent in the registry, so it sends nothing.
    c.esc();
    EXPECT_FALSE(c.form().session().mac.ctrlc);
    EXPECT_TRUE(c.lastBox().contains(QStringLiteral("工位“bench-a”"))) << c.lastBox().toStdString();

    // The server goes away in the middle of B's run: its next address is not sent.
    ASSERT_TRUE(waitFor(
        *b.h, [&] { return b.form().session().mac.macna >= 2; }, 30000))
        << trace();
    ASSERT_TRUE(pg.stop(&why)) << why.toStdString();
    const double stoppedAt = b.form().session().mac.macna;
    ASSERT_TRUE(waitFor(
        *b.h, [&] { return !b.form().session().mac.ctrlc; }, 60000))
        << trace();
    EXPECT_LE(b.form().session().mac.macna, stoppedAt + 1) << trace();
    EXPECT_TRUE(b.lastBox().contains(QStringLiteral("注册库"))) << b.lastBox().toStdString();
    b.h->pump(1000);
    EXPECT_EQ(b.report(), b.switchesGiven()) << "a switch got an address the folder lacks";

    // Back again: the next Esc goes on from the same row to the end of B's list.
    ASSERT_TRUE(pg.start(&why)) << why.toStdString();
    b.esc();
    ASSERT_TRUE(b.form().session().mac.ctrlc) << b.lastBox().toStdString() << trace();
    b.powerCycle();
    ASSERT_TRUE(waitFor(
        *b.h, [&] { return b.form().session().mac.macna >= Bench::kRows; }, 90000))
        << trace();
    b.h->pump(500);

    // No address twice; each report is what its switches were given.
    EXPECT_EQ(a.report(), a.switchesGiven()) << trace();
    EXPECT_EQ(b.report(), b.switchesGiven()) << trace();
    EXPECT_TRUE(c.switchesGiven().isEmpty()) << "the copied folder sent an address";
    std::multiset<QString> given;
    for (Bench *bench : {&a, &b}) {
        for (const QByteArray &line : bench->switchesGiven().split('\n')) {
            if (line.contains('\t'))
                given.insert(QString::fromLatin1(line.mid(line.indexOf('\t') + 1)).trimmed());
        }
    }
    for (const QString &address : given)
        EXPECT_EQ(given.count(address), 1u) << address.toStdString() << trace();
    EXPECT_EQ(given.size(), 3u + Bench::kRows) << trace();

    // The registry holds each of them, confirmed, under the bench whose switch has it.
    QString rows;
    ASSERT_TRUE(pg.sql(QStringLiteral("two_benches"),
                       QStringLiteral("SELECT address, bench, confirmed_at IS NOT NULL FROM "
                                      "benchterm_mac_address ORDER BY address"),
                       &rows, &why))
        << why.toStdString();
    QStringList want;
    for (int i = 0; i < 3; ++i)
        want << QString(addressOf(i)).replace(u'-', u':') + QStringLiteral("|bench-a|t");
    for (int i = 3; i < 9; ++i)
        want << QString(addressOf(i)).replace(u'-', u':') + QStringLiteral("|bench-b|t");
    EXPECT_EQ(rows.trimmed().split(u'\n'), want) << trace();
}

} // namespace

#endif // BENCHTERM_SWITCHSIM

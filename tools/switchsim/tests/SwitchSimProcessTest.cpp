// The simulator program as a terminal meets it: started as a child process, its device path
// read from the first output line and opened like a serial port.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/SwitchProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// Runs the program built as SWITCHSIM_PROGRAM through SwitchProcess. The terminal-side descriptor
// is taken once, when constructed, and every read and write uses it.
class Simulator
{
public:
    explicit Simulator(const QStringList &args)
        : m_switch(QStringLiteral(SWITCHSIM_PROGRAM), args), m_fd(m_switch.fd())
    {
    }

    bool ok() const { return m_switch.ok(); }
    QString path() const { return m_switch.path(); }
    QProcess &process() { return m_switch.process(); }
    void signal(int sig) { m_switch.signal(sig); }

    void write(const QByteArray &bytes)
    {
        // The whole piece must be taken by one write call, or the test fails.
        ASSERT_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // Writes as the terminal sends a script: one piece, then 20 ms.
    void writePaced(const QList<QByteArray> &pieces)
    {
        for (const QByteArray &piece : pieces) {
            write(piece);
            ::usleep(20000);
        }
    }
    // Reads until `until` has arrived (true) or the time is up (false); `seen` keeps it all.
    bool readUntil(const QByteArray &until, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        // Matches only output that arrived during this call, so text already in `seen` from an
        // earlier step does not satisfy it.
        const qsizetype from = m_seen.size();
        while (t.elapsed() < ms) {
            if (m_seen.indexOf(until, from) >= 0)
                return true;
            // Polls in 20 ms slices until the deadline. The check after the loop catches data read
            // in the last slice.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buf[4096];
                const ssize_t n = ::read(m_fd, buf, sizeof buf);
                if (n > 0)
                    m_seen.append(buf, n);
            }
        }
        return m_seen.indexOf(until, from) >= 0;
    }
    QByteArray seen() const { return m_seen; }

private:
    bt::test::SwitchProcess m_switch;
    int m_fd = -1;
    QByteArray m_seen;
};

} // namespace

TEST(SwitchSimProcess, PrintsItsDeviceLinksItAndCleansUpOnSigterm)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("COM1"));
    // `--link` names a symlink to the device. SIGTERM must remove it and end the program with exit
    // code 0.
    Simulator sim({QStringLiteral("--link"), link});
    ASSERT_TRUE(sim.ok()) << sim.path().toStdString();
    EXPECT_TRUE(sim.path().startsWith(QStringLiteral("/dev/")));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.path());
    EXPECT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));

    sim.signal(SIGTERM);
    ASSERT_TRUE(sim.process().waitForFinished(5000));
    EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process().exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(SwitchSimProcess, BootsToLoginWithoutCtrlB)
{
    Simulator sim({QStringLiteral("--break-ms"), QStringLiteral("300")});
    ASSERT_TRUE(sim.ok());
    EXPECT_TRUE(sim.readUntil("Username: "));
    EXPECT_FALSE(sim.seen().contains("Boot]: "));
}

TEST(SwitchSimProcess, UpgradesBiosAndOsThroughTheBootLoader)
{
    // A 2000 ms break window leaves time to send Ctrl+B after the banner is read. restart-ms 0
    // keeps the switch waiting until SIGUSR1 power-cycles it.
    Simulator sim({QStringLiteral("--break-ms"), QStringLiteral("2000"),
                   QStringLiteral("--restart-ms"), QStringLiteral("0")});
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
    sim.write("\x02");
    ASSERT_TRUE(sim.readUntil("Boot]: "));
    sim.writePaced({"setenv serverip 10.1.1.100", "\nupgrade bios", "\n"});
    ASSERT_TRUE(sim.readUntil("BIOS upgrade successfully done!\r\n"
                              "Please TURN OFF the power and RESTART again.\r\n"));

    // Power cycle by signal.
    sim.signal(SIGUSR1);
    ASSERT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
    sim.write("\x02");
    ASSERT_TRUE(sim.readUntil("Boot]: "));
    sim.writePaced({"upgrade os", "\r"});
    ASSERT_TRUE(sim.readUntil("System upgrade OK,Please reboot device now\r\n"
                              "Ctrl+E to RESTART again.\r\n"));
    sim.write("\x05");
    EXPECT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
}

TEST(SwitchSimProcess, PowerWordOnStandardInputCyclesThePower)
{
    Simulator sim({QStringLiteral("--break-ms"), QStringLiteral("200")});
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(sim.readUntil("Username: "));
    // "power" plus a newline on standard input cycles the power, like SIGUSR1.
    sim.process().write("power\n");
    ASSERT_TRUE(sim.process().waitForBytesWritten(5000));
    EXPECT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
}

TEST(SwitchSimProcess, ProductionRunRecordsEachSwitch)
{
    QTemporaryDir dir;
    const QString serials = dir.filePath(QStringLiteral("serials.txt"));
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    QFile file(serials);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SNA100\nSNA200\n");
    file.close();

    // Two serials in a file, a 200 ms pause before the next switch, and a record file.
    Simulator sim({QStringLiteral("--serials"), serials, QStringLiteral("--next-ms"),
                   QStringLiteral("200"), QStringLiteral("--record"), record,
                   QStringLiteral("--version"), QStringLiteral("6.2.1")});
    ASSERT_TRUE(sim.ok());
    for (const QByteArray mac : {"00-1a-2b-3c-4d-01", "00-1a-2b-3c-4d-02"}) {
        ASSERT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
        sim.write("\x02");
        ASSERT_TRUE(sim.readUntil("Boot]: "));
        sim.writePaced({"M " + mac, "\r\n"});
        // The answer must show the typed address with colons.
        ASSERT_TRUE(sim.readUntil("MAC address: " + QByteArray(mac).replace('-', ':')));
    }
    EXPECT_FALSE(sim.readUntil("BIOS BOOTING", 1000)) << "the list has only two switches";
    // Whoever runs the simulator is told, and a power cycle brings a plain switch.
    QByteArray told;
    QElapsedTimer waited;
    waited.start();
    // The last-switch notice goes to standard error. It is read in 100 ms steps for up to 10 s,
    // until it names SNA200.
    sim.process().setReadChannel(QProcess::StandardError);
    while (!told.contains("last switch (SNA200)") && waited.elapsed() < 10000) {
        sim.process().waitForReadyRead(100);
        told += sim.process().readAllStandardError();
    }
    EXPECT_TRUE(told.contains("last switch (SNA200)")) << told.constData();
    sim.process().write("power\n");
    ASSERT_TRUE(sim.process().waitForBytesWritten(5000));
    EXPECT_TRUE(sim.readUntil("Serial number: SNA201"));

    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // One record line per switch: serial, a tab, and the MAC as typed.
    EXPECT_EQ(written.readAll(), "SNA100\t00-1a-2b-3c-4d-01\nSNA200\t00-1a-2b-3c-4d-02\n");
}

TEST(SwitchSimProcess, SpeedOptionThrottlesOutput)
{
    // About 170 characters of banner at 1200 bps (120 characters a second).
    QElapsedTimer t;
    t.start();
    Simulator sim({QStringLiteral("--speed-bps"), QStringLiteral("1200")});
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
    // Even 800 ms is well below the banner's time at 120 characters a second. The timer started
    // before the process, so start-up time is counted too.
    EXPECT_GE(t.elapsed(), 800);
}

TEST(SwitchSimProcess, ReplayStartsOffAndLeavesAResultWhenStopped)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("SN1-20261213-101500.txt"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Serial number: SN1\r\nBIOS BOOTING[Ctrl+B Enter BIOS]...\r\n\r\n"
               "[Boot]: m 00-1a-2b-3c-4d-00\r\nMAC address: 00:1a:2b:3c:4d:00\r\n");
    file.close();
    const QString record = dir.filePath(QStringLiteral("record.txt"));

    Simulator sim({QStringLiteral("--replay"), log, QStringLiteral("--record"), record});
    ASSERT_TRUE(sim.ok());
    // No banner within 500 ms: the replay waits for a power cycle.
    EXPECT_FALSE(sim.readUntil("Serial number", 500)) << "a replayed switch starts off";
    sim.signal(SIGUSR1);
    ASSERT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
    sim.write("\x02");
    ASSERT_TRUE(sim.readUntil("[Boot]: "));
    sim.write("m 00-aa-bb-cc-dd-01\r\n");
    ASSERT_TRUE(sim.readUntil("MAC address: 00:aa:bb:cc:dd:01\r\n"));

    // Played again from its start; stopped while it waits for the break-in.
    sim.process().write("power\n");
    ASSERT_TRUE(sim.process().waitForBytesWritten(5000));
    ASSERT_TRUE(sim.readUntil("BIOS BOOTING[Ctrl+B Enter BIOS]..."));
    sim.signal(SIGTERM);
    ASSERT_TRUE(sim.process().waitForFinished(5000));

    // The result file is beside the log.
    QFile result(dir.filePath(QStringLiteral("SN1-20261213-101500.replay.txt")));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QByteArray report = result.readAll();
    EXPECT_TRUE(report.contains("result: NOT FINISHED: the replay was stopped at line 2 of "
                                "SN1-20261213-101500.txt (0 of 2 waits followed), waiting for "
                                "Ctrl+B after \"BIOS BOOTING[Ctrl+B Enter BIOS]...\""))
        << report.constData();
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Only the first play's address is recorded, with the serial from the log's "Serial number:"
    // line.
    EXPECT_EQ(written.readAll(), "SN1\t00-aa-bb-cc-dd-01\n");
}

TEST(SwitchSimProcess, ReplayRefusesALogItCannotRead)
{
    QTemporaryDir dir;
    QProcess sim;
    sim.start(QStringLiteral(SWITCHSIM_PROGRAM),
              {QStringLiteral("--replay"), dir.filePath(QStringLiteral("missing.txt"))});
    ASSERT_TRUE(sim.waitForFinished(5000));
    // A log that cannot be read ends the program with code 2 and "cannot read" on standard error.
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_TRUE(sim.readAllStandardError().contains("cannot read")) << "missing log";
}

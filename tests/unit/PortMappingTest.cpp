// Which device a COM number opens (environment, ports file, the ttyUSB/ttyACM/ttyS scan or
// Windows' own COMN) and
// how the serial ports are listed for the operator (stable by-id names first).

#include "platform/PortMapping.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace bt;

namespace
{

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// fromPortsFile picks where mappedBy must point: the ini path, or otherwise the environment
// variable's name.
struct MappingCase {
    const char *name;
    std::optional<QByteArray> portsFile; // contents of benchterm.ini; none: no file
    const char *environment;             // BENCHTERM_COM<n>, or nullptr
    int n;
    const char *expectedPath; // nullptr: the ttyUSB/ttyACM/ttyS scan
    bool fromPortsFile;
};

const QByteArray kTwoAdapters = "[ports]\n"
                                "COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0\n"
                                "COM2=/dev/serial/by-id/usb-Prolific_PL2303-if00-port0\n";

class PortsFile : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(PortsFile, MapsTheNumberToItsDevice)
{
    const MappingCase &c = GetParam();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("benchterm.ini"));
    if (c.portsFile)
        writeFile(ini, *c.portsFile);
    // One variable per COM number, for example BENCHTERM_COM1. It is unset straight after the
    // call, so it cannot leak into later rows in the same process.
    const QByteArray envName = "BENCHTERM_COM" + QByteArray::number(c.n);
    if (c.environment)
        qputenv(envName.constData(), c.environment);
    const PortPath p = devicePathForComm(c.n, ini);
    qunsetenv(envName.constData());

    // A mapped number tries exactly its one path and reports what mapped it.
    if (c.expectedPath) {
        EXPECT_EQ(p.path, QString::fromUtf8(c.expectedPath));
        EXPECT_EQ(p.tried, QStringList{p.path});
        EXPECT_EQ(p.mappedBy, c.fromPortsFile ? ini : QString::fromLatin1(envName));
    } else {
#ifdef _WIN32
        // Windows names the port itself.
        EXPECT_EQ(p.path, QStringLiteral("COM") + QString::number(c.n));
        EXPECT_EQ(p.tried, QStringList{p.path});
#else
        // The scan counts from zero, so COM1 first tries ttyUSB0.
        const QString index = QString::number(c.n - 1);
        EXPECT_EQ(p.tried.first(), QStringLiteral("/dev/ttyUSB") + index);
#endif
        EXPECT_TRUE(p.mappedBy.isEmpty());
    }
}

// Rows cover: the key matched without regard to case, a comma kept inside the path, the
// environment beating the file, and the scan used for an unlisted number, another section or no
// file at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortsFile,
    ::testing::Values(
        MappingCase{"FirstEntry", kTwoAdapters, nullptr, 1,
                    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0", true},
        MappingCase{"SecondEntry", kTwoAdapters, nullptr, 2,
                    "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0", true},
        // The mapped adapter is not plugged in: it is tried all the same, never replaced
        // by whichever device got its ttyUSB number.
        MappingCase{"MissingDeviceStaysMapped", QByteArray("[ports]\nCOM3=/nonexistent/by-id/x\n"),
                    nullptr, 3, "/nonexistent/by-id/x", true},
        MappingCase{"KeyInLowerCase", QByteArray("[ports]\ncom4=/dev/serial/by-id/usb-a\n"),
                    nullptr, 4, "/dev/serial/by-id/usb-a", true},
        MappingCase{"CommaInTheName",
                    QByteArray("[ports]\nCOM5=/dev/serial/by-id/usb-Maker,_Inc._UART-port0\n"),
                    nullptr, 5, "/dev/serial/by-id/usb-Maker,_Inc._UART-port0", true},
        MappingCase{"EnvironmentComesFirst", kTwoAdapters, "/dev/pts/9", 1, "/dev/pts/9", false},
        MappingCase{"NumberNotInTheFile", kTwoAdapters, nullptr, 6, nullptr, false},
        MappingCase{"OtherSectionIgnored", QByteArray("[other]\nCOM1=/dev/serial/by-id/usb-a\n"),
                    nullptr, 1, nullptr, false},
        MappingCase{"NoPortsFile", std::nullopt, nullptr, 1, nullptr, false}),
    [](const ::testing::TestParamInfo<MappingCase> &i) { return std::string(i.param.name); });

TEST(PortsFileReading, AChangedFileCountsAtTheNextOpen)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("benchterm.ini"));
    writeFile(ini, "[ports]\nCOM1=/dev/serial/by-id/usb-first\n");
    // The file is read again on each call, so an edit counts without a restart.
    EXPECT_EQ(devicePathForComm(1, ini).path, QStringLiteral("/dev/serial/by-id/usb-first"));
    writeFile(ini, "[ports]\nCOM1=/dev/serial/by-id/usb-second\n");
    EXPECT_EQ(devicePathForComm(1, ini).path, QStringLiteral("/dev/serial/by-id/usb-second"));
}

#ifndef _WIN32
// Linux only: Windows lists its COM names itself.
TEST(SerialPortListing, StableNamesWithTheirCurrentDevicesThenTheRest)
{
    // A fake device tree in a temporary directory. The devices are empty files, and serial/by-id
    // holds relative links to them.
    QTemporaryDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("serial/by-id")));
    for (const char *dev : {"ttyUSB0", "ttyUSB1", "ttyS0"})
        writeFile(root.filePath(QString::fromLatin1(dev)), "");
    const QString byId = root.filePath(QStringLiteral("serial/by-id"));
    // The links udev makes are relative; the names sort differently from their devices.
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../../ttyUSB1"), byId + QStringLiteral("/usb-A-port0")));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../../ttyUSB0"), byId + QStringLiteral("/usb-B-port0")));
    // This link points at a device that does not exist, and it is left out of the listing.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB7"), byId + QStringLiteral("/usb-gone")));

    const QString usb0 = root.filePath(QStringLiteral("ttyUSB0"));
    const QString usb1 = root.filePath(QStringLiteral("ttyUSB1"));
    const QString s0 = root.filePath(QStringLiteral("ttyS0"));
    // The input order (s0, usb0, usb1) does not decide the output. By-id names come first in name
    // order, each followed by its current device. Then come the devices no link names, and
    // ttyUSB0/1 are not listed twice.
    const QStringList lines = describeSerialPorts({s0, usb0, usb1}, byId);
    const QStringList expected = {
        QStringLiteral("%1/usb-A-port0（现为 %2）").arg(byId, usb1),
        QStringLiteral("%1/usb-B-port0（现为 %2）").arg(byId, usb0),
        s0,
    };
    EXPECT_EQ(lines, expected) << lines.join(u'\n').toStdString();

    EXPECT_EQ(describeSerialPorts({s0}, root.filePath(QStringLiteral("no-such-folder"))),
              QStringList{s0})
        << "a machine without USB adapters has no by-id folder";
}
#endif

} // namespace

#include "session/PortSelection.h"

#include "state/Session.h"

#include <cmath>
#include <optional>

namespace bt
{

namespace
{

const QString kBaudCaption = QStringLiteral("Orvella 串口通信");
const QString kFirstBaud =
    QStringLiteral("请选择串口波特率：是，表示“9600,n,8,1”,否，表示“57600,n,8,1”。\r\n"
                   "取消，表示“115200,n,8,1”。");
const QString kSecondBaud =
    QStringLiteral("请选择串口波特率：是，表示“115200,n,8,1”,否，表示“38400,n,8,1”。\r\n");

// The general test for numeric text: blanks around it, a sign, decimals and an exponent
// are accepted. Returns the value, or nothing for text that is not a finite number.
std::optional<double> numericValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (QChar c : t) {
        if (!(c.isDigit() || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void tellOpenFailed(Session &f, double n)
{
    const PortError e = f.ui.MSComm1.lastError();
    const QString comm = QStringLiteral("COM") + QString::number(n, 'f', 0);
    QString text;
    if (e.devicePath.isEmpty()) {
        text = QStringLiteral("无法打开串口 %1：串口号必须是 1 到 32767 之间的整数。").arg(comm);
    } else if (e.permissionDenied) {
        // The usual cause on a fresh machine: serial devices belong to a group (dialout) the
        // operator is not in yet, and a new membership counts only from the next login.
        const QString group = e.group.isEmpty() || e.group == QLatin1String("root")
                                  ? QStringLiteral("dialout")
                                  : e.group;
        text = QStringLiteral("没有权限打开串口 %1（设备 %2）：当前用户不在 %3 组里。\r\n"
                              "请在终端执行：sudo usermod -aG %3 $USER\r\n"
                              "然后注销并重新登录（或重启电脑），再打开串口。")
                   .arg(comm, e.devicePath, group);
    } else {
        text = QStringLiteral("无法打开串口 %1（设备 %2）：%3。").arg(comm, e.devicePath, e.reason);
        if (!e.mappedBy.isEmpty())
            text += QStringLiteral("\r\n这个设备由 %1 指定。").arg(e.mappedBy);
    }
    const QStringList ports = f.ui.MSComm1.availablePorts();
    text += QStringLiteral("\r\n本机现有的串口：%1")
                .arg(ports.isEmpty()
                         ? QStringLiteral("无")
                         : QStringLiteral("\r\n    ") + ports.join(QStringLiteral("\r\n    ")));
    if (!e.permissionDenied) {
        text += QStringLiteral("\r\n要让串口号固定对应一个 USB 转串口，可在 %1 的 [ports] "
                               "中写一行，例如 COM1=/dev/serial/by-id/…")
                    .arg(f.files.path(file::settings));
        text += QStringLiteral("\r\n请改正串口号后再按回车。");
    }
    f.msgBox(text, Buttons::Ok, kBaudCaption);
}

} // namespace

void text1MouseDown(Session &f)
{
    // The press that unlocks the box selects the old number, so the number typed next
    // replaces it instead of running on from it.
    if (f.ui.Text1.isLocked()) {
        f.ui.Text1.setLocked(false);
        f.ui.Text1.selectAll();
    }
}

void text1KeyPress(Session &f, int &keyAscii)
{
    if (f.ui.Text1.isLocked())
        return;
    if (f.ui.MSComm1.isOpen())
        f.ui.MSComm1.close();
    const std::optional<double> value = numericValue(f.ui.Text1.text());
    if (!value || keyAscii != key::Enter)
        return;
    keyAscii = 0;
    const double n = std::floor(*value);
    const bool fits = n >= -32768 && n <= 32767;
    const int port = fits ? int(n) : 0;
    const bool newPort = !fits || port != f.mode.lastport;
    // The same number again keeps the port's number as it was (even one that failed).
    PortSettings settings;
    settings.commPort = newPort ? (fits ? port : -1) : f.ui.MSComm1.commPort();
    settings.inputLen = kInputLen;
    switch (f.msgBox(kFirstBaud, Buttons::YesNoCancel, kBaudCaption)) {
    case Answer::Yes:
        f.mode.band = QStringLiteral("9600,n,8,1");
        break;
    case Answer::No:
        f.mode.band = QStringLiteral("57600,n,8,1");
        break;
    default:
        // 38400 is reached only by the same number again, Cancel, then No.
        if (newPort)
            f.mode.band = QStringLiteral("115200,n,8,1");
        else
            f.mode.band = f.msgBox(kSecondBaud, Buttons::YesNo, kBaudCaption) == Answer::Yes
                              ? QStringLiteral("115200,n,8,1")
                              : QStringLiteral("38400,n,8,1");
        break;
    }
    settings.settings = f.mode.band;
    if (!f.ui.MSComm1.isOpen()) {
        if (!f.ui.MSComm1.open(settings)) {
            // The box stays unlocked so that the operator can correct the number; lastport
            // keeps the last port that did open.
            tellOpenFailed(f, n);
            return;
        }
        f.ui.Text1.setLocked(true);
    }
    const std::optional<double> again = numericValue(f.ui.Text1.text());
    if (again)
        f.mode.lastport = int(std::floor(*again));
}

} // namespace bt

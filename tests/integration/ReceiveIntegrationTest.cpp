// The receive path on the real window: a pseudo-terminal plays the switch; what it prints
// reaches the terminal view, the window surface and, page by page, the capture log.

#include "platform/TextCodec.h"
#include "support/Harness.h"
#include "support/Pty.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace bt;
using namespace bt::test;

namespace
{

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ReceiveIntegration, DeviceTextReachesTheViewAndFullPagesTheLog)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    qputenv("BENCHTERM_COM5", pty.devicePath().toLocal8Bit());
    Harness h;
    Session &f = h.window->form().session();
    h.openPort(5, {Answer::Yes});
    ASSERT_TRUE(f.ui.MSComm1.isOpen()) << h.journal.dump();
    const Rect l1 = f.ui.Label1.geometry();
    f.page.zuobiaox = l1.left;
    f.page.zuobiaoy = l1.top;
    // What the port box's keys left on the page comes first in the log.
    const QString typed = f.ui.Label2.caption();

    // One line with Chinese text, then enough lines to fill more than two pages.
    QString sent = QStringLiteral("<交换机>display version\r\n");
    for (int i = 1; i <= 80; ++i)
        sent += QStringLiteral("interface GigabitEthernet0/0/%1\r\n").arg(i, 2, 10, QChar(u'0'));
    const QByteArray bytes = encodeGb18030(sent);
    for (qsizetype at = 0; at < bytes.size(); at += 300)
        pty.write(bytes.mid(at, 300));

    ASSERT_TRUE(h.waitFor([&] { return f.ui.RichTextBox1.text().contains("0/0/80\r\n"); }, 8000))
        << h.journal.dump();
    EXPECT_EQ(f.ui.RichTextBox1.text(), sent) << "the whole output, in order, nothing else";

    // The current page is drawn on the window surface (the rest was wiped page by page).
    const QImage layer = h.window->layer();
    int inked = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            inked += qAlpha(layer.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(inked, 100) << "characters of the current page are on the surface";

    // The log: the start-up empty line, then records of whole pages, each ended by CR LF,
    // which together are the beginning of what the device printed.
    const QString log = decodeFileBytes(readAll(h.path("/110.txt")));
    ASSERT_TRUE(log.startsWith(QStringLiteral("\r\n"))) << log.left(200).toStdString();
    ASSERT_TRUE(log.endsWith(QStringLiteral("\r\n")));
    const QString records = log.mid(2);
    EXPECT_GE(records.count(QStringLiteral("interface")), 40) << "two full pages at least";
    // records = R1 CR LF R2 CR LF ... Rk CR LF, where R1..Rk followed by the current page
    // text is what the device printed.
    const QString page = f.ui.Label2.caption();
    const QString all = typed + sent;
    ASSERT_TRUE(all.endsWith(page));
    const QString logged = all.left(all.size() - page.size());
    const qsizetype extra = records.size() - logged.size();
    EXPECT_GE(extra, 4) << "two records at least";
    EXPECT_EQ(extra % 2, 0);
    auto withoutLineEnds = [](QString s) { return s.remove(QStringLiteral("\r\n")); };
    EXPECT_EQ(withoutLineEnds(records), withoutLineEnds(logged));
    EXPECT_EQ(records.count(QStringLiteral("\r\n")),
              logged.count(QStringLiteral("\r\n")) + extra / 2);
    unsetenv("BENCHTERM_COM5");
}

} // namespace

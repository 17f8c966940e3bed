// benchterm-messages: keeps the operator's guide's message table in step with the program.
//
//   benchterm-messages SRC_DIR GUIDE.md            checks; exit 1 with what is wrong
//   benchterm-messages SRC_DIR GUIDE.md --update   writes the table anew (new messages get
//                                                  "（待补充）" until someone explains them)
//   benchterm-messages SRC_DIR --list              prints every message with its place
//
// The table's message and place columns come from the source (see MessageScan.h); the check
// fails when a message has no explanation, when the guide explains a message the program no
// longer shows, or when the table is not the one the source makes.

#include "MessageScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>

namespace
{

QString readAll(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(f.readAll()) : QString();
}

int fail(const QString &text)
{
    std::fprintf(stderr, "benchterm-messages: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool update = args.removeAll(QStringLiteral("--update")) > 0;
    const bool list = args.removeAll(QStringLiteral("--list")) > 0;
    if (args.isEmpty() || (!list && args.size() != 2))
        return fail(QStringLiteral("usage: benchterm-messages SRC_DIR GUIDE.md [--update] | "
                                   "benchterm-messages SRC_DIR --list"));

    const QDir root(args[0]);
    QMap<QString, QString> files;
    QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bool ok = false;
        const QString text = readAll(path, &ok);
        if (!ok)
            return fail(QStringLiteral("cannot read %1").arg(path));
        files.insert(root.relativeFilePath(path), text);
    }
    if (files.isEmpty())
        return fail(QStringLiteral("no source files under %1").arg(root.path()));
    QStringList unused;
    const QList<guide::SourceText> messages = guide::operatorMessages(files, &unused);
    if (list) {
        for (const guide::SourceText &m : messages)
            std::printf("%s:%d\t%s\n", qPrintable(m.file), m.line,
                        qPrintable(guide::tableCell(m.text)));
        return 0;
    }

    bool ok = false;
    const QString guideText = readAll(args[1], &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read %1").arg(args[1]));
    const guide::TableResult r = guide::rebuildTable(guideText, messages);
    if (!r.error.isEmpty())
        return fail(r.error);
    if (update) {
        QFile out(args[1]);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(r.guide.toUtf8()) < 0)
            return fail(QStringLiteral("cannot write %1").arg(args[1]));
        std::printf("%s: %lld messages, %lld to explain, %lld rows dropped\n", qPrintable(args[1]),
                    static_cast<long long>(messages.size()),
                    static_cast<long long>(r.missing.size()),
                    static_cast<long long>(r.stale.size()));
        return 0;
    }
    QStringList faults;
    for (const QString &m : r.missing)
        faults << QStringLiteral("no explanation in the guide for %1").arg(m);
    for (const QString &s : r.stale)
        faults << QStringLiteral("the guide explains a message the program no longer shows: %1")
                      .arg(s);
    for (const QString &e : unused)
        faults << QStringLiteral("an exclusion matches no text of the source: %1").arg(e);
    if (faults.isEmpty() && r.guide != guideText)
        faults << QStringLiteral("the table is not the one the source makes (its order or places)");
    if (!faults.isEmpty()) {
        for (const QString &f : faults)
            std::fprintf(stderr, "%s\n", qPrintable(f));
        return fail(QStringLiteral("%1 faults; `benchterm-messages %2 %3 --update` writes the "
                                   "table, then explain each row marked %4")
                        .arg(faults.size())
                        .arg(args[0], args[1], guide::kToWrite));
    }
    std::printf("%s: every one of %lld messages is explained\n", qPrintable(args[1]),
                static_cast<long long>(messages.size()));
    return 0;
}

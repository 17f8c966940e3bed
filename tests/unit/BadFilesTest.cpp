// Every file the program reads, in each bad form: the handler that reads it keeps the
// program working, tells the operator when the file cannot be used, sends nothing the file
// does not hold, and leaves the file as it was. Also: the size limit and the tail read of
// text files, and a program folder that cannot be written.

#include "fakes/Permissions.h"
#include "fakes/Rig.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

using namespace bt;
using namespace bt::fake;

namespace
{

enum class Form {
    Missing,
    Empty,
    Folder,
    NoPermission,
    Binary,
    Huge,
    CrOnly,
    LfOnly,
    NoFinalEnd,
    InvalidGb18030,
    Utf8Bom,
};

const char *formName(Form form)
{
    switch (form) {
    case Form::Missing:
        return "Missing";
    case Form::Empty:
        return "Empty";
    case Form::Folder:
        return "Folder";
    case Form::NoPermission:
        return "NoPermission";
    case Form::Binary:
        return "Binary";
    case Form::Huge:
        return "Huge";
    case Form::CrOnly:
        return "CrOnly";
    case Form::LfOnly:
        return "LfOnly";
    case Form::NoFinalEnd:
        return "NoFinalEnd";
    case Form::InvalidGb18030:
        return "InvalidGb18030";
    case Form::Utf8Bom:
        return "Utf8Bom";
    }
    return "?";
}

const std::vector<Form> kForms = {
    Form::Missing, Form::Empty,  Form::Folder,     Form::NoPermission,   Form::Binary, Form::Huge,
    Form::CrOnly,  Form::LfOnly, Form::NoFinalEnd, Form::InvalidGb18030, Form::Utf8Bom};

bool runningAsRoot()
{
    return !permissionBitsBindUs();
}

// What the file is for decides what its lines hold.
enum class Kind { Script, Counter, List, Log, Picture };

constexpr qint64 kHugeBytes = 50LL * 1024 * 1024;

// Two lines of the file's kind, without line ends; the second holds Chinese text.
std::pair<QByteArray, QByteArray> linesOf(Kind kind)
{
    switch (kind) {
    case Kind::Counter:
        return {"2", ""};
    case Kind::List:
        return {"SN0001\t00-1A-2B-3C-00-01\tport", "SN0002\t00-1A-2B-3C-00-02\t端口"};
    case Kind::Log:
        return {"L1", "日志2"};
    case Kind::Script:
    case Kind::Picture:
        break;
    }
    return {"cmd1", "命令2"};
}

QByteArray gb(const QByteArray &utf8)
{
    return encodeGb18030(QString::fromUtf8(utf8));
}

QByteArray binaryBytes()
{
    QByteArray b;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i)
            b += char(i);
    return b;
}

// The file's bytes in a form that has content (not Missing, Folder or Huge).
QByteArray bytesOf(Kind kind, Form form)
{
    const auto [one, two] = linesOf(kind);
    switch (form) {
    case Form::Empty:
        return {};
    case Form::Binary:
        return binaryBytes();
    case Form::CrOnly:
        return gb(one + "\r" + two + "\r");
    case Form::LfOnly:
        return gb(one + "\n" + two + "\n");
    case Form::NoFinalEnd:
        return gb(one + "\r\n" + two);
    // 0xFF begins no character in GB18030 or UTF-8; 0x81 then CR is a character cut short.
    case Form::InvalidGb18030:
        return one + "\r\n\xFF" + gb(two) + "\x81\r\n";
    case Form::NoPermission:
    case Form::Utf8Bom:
        return "\xEF\xBB\xBF" + one + "\r\n" + two + "\r\n";
    case Form::Missing:
    case Form::Folder:
    case Form::Huge:
        break;
    }
    return {};
}

// 50 MB. A log holds real lines at its end (the viewer reads the end); other files are
// sparse, as their size alone refuses them.
void writeHuge(const QString &path, Kind kind)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (kind != Kind::Log) {
        ASSERT_TRUE(f.resize(kHugeBytes));
        return;
    }
    QByteArray lines;
    lines.reserve(18 * 1024 * 1024);
    for (int i = 1; lines.size() < 17 * 1024 * 1024; ++i)
        lines += "log line " + QByteArray::number(i).rightJustified(8, '0') + "\r\n";
    ASSERT_TRUE(f.resize(kHugeBytes - lines.size()));
    ASSERT_TRUE(f.seek(kHugeBytes - lines.size()));
    ASSERT_EQ(f.write(lines), lines.size());
}

// The newest line of the huge log.
QString newestHugeLogLine()
{
    int n = 0;
    for (qsizetype size = 0; size < 17 * 1024 * 1024; size += 19)
        ++n;
    return QStringLiteral("log line %1").arg(n, 8, 10, QChar(u'0'));
}

void place(const Rig &rig, const QString &literal, Kind kind, Form form)
{
    const QString path = rig.path(literal);
    QFile::remove(path);
    switch (form) {
    case Form::Missing:
        return;
    case Form::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        return;
    case Form::Huge:
        writeHuge(path, kind);
        return;
    default:
        break;
    }
    rig.writeFile(literal, bytesOf(kind, form));
    if (form == Form::NoPermission) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    }
}

// The file after the handler: still what was placed.
void expectUnchanged(const Rig &rig, const QString &literal, Kind kind, Form form)
{
    const QFileInfo info(rig.path(literal));
    switch (form) {
    case Form::Missing:
        EXPECT_FALSE(info.exists());
        return;
    case Form::Folder:
        EXPECT_TRUE(info.isDir());
        return;
    case Form::Huge:
        EXPECT_EQ(info.size(), kHugeBytes);
        return;
    case Form::NoPermission:
        EXPECT_EQ(info.size(), bytesOf(kind, form).size());
        return;
    default:
        break;
    }
    EXPECT_EQ(rig.readFile(literal), bytesOf(kind, form));
}

// ---- The handlers that read each file -------------------------------------------------------

struct Outcome {
    QString sent;                 // every write to the port, joined
    QString told;                 // Label1 and every message box
    std::optional<bool> progress; // a job moved on (the sequencer stage, MAC programming)
    QString shown;                // drawn on the window (the log viewer)
};

Outcome observe(const Rig &rig)
{
    Outcome o;
    for (const PortWrite &w : rig.port.writes())
        o.sent += w.text;
    o.told = rig.label1.caption();
    for (const ShownBox &b : rig.dialogs.shown())
        o.told += u'\n' + b.text;
    o.shown = rig.surface.drawnText();
    return o;
}

using Place = std::function<void()>;

// The three scripts the sequencer reads at every receive event, good unless one is bad.
void goodScripts(Rig &rig)
{
    rig.writeFile("/BIOS.txt", "bios1\r\nbios2\r\n");
    rig.writeFile("/OS.txt", "os1\r\nos2\r\n");
    rig.writeFile("/test.txt", "cfg1\r\nend\r\n");
}

Outcome modeButton(Rig &rig, const Place &place, int index)
{
    rig.load();
    rig.openPort();
    place();
    if (index == 2)
        rig.dialogs.chooseFile(rig.path("/sda.txt"));
    rig.form->Option1_Click(index);
    rig.form->Form_Click();
    rig.clock.runFor(ms(4000));
    return observe(rig);
}

Outcome eraseScript(Rig &rig, const Place &place)
{
    rig.load();
    rig.openPort();
    place();
    rig.dialogs.answer(Answer::Ok);
    rig.form->Form_Click();
    rig.clock.runFor(ms(4000));
    return observe(rig);
}

enum class Stage { BiosPrompt, OsPrompt, Login };

Outcome sequencer(Rig &rig, const Place &place, Stage stage)
{
    rig.load();
    rig.openPort();
    goodScripts(rig);
    place();
    Session &f = rig.session();
    f.mode.ctrlb = true;
    rig.option2.setCaption(QStringLiteral("机"));
    if (stage == Stage::OsPrompt) {
        f.upgrade.rongchuobs = f.upgrade.holdbios = f.upgrade.biosos = true;
        f.upgrade.rongchuoos = true;
    }
    if (stage == Stage::Login)
        f.upgrade.rongchuobs = f.upgrade.rongchuoos = f.upgrade.configbo = true;
    rig.port.receive(stage == Stage::Login ? QStringLiteral("Username: ")
                                           : QStringLiteral("[Boot]: "));
    Outcome o = observe(rig);
    o.progress = stage == Stage::BiosPrompt ? f.upgrade.holdbios
                 : stage == Stage::OsPrompt ? f.upgrade.holdos
                                            : f.upgrade.configrestart;
    return o;
}

void pressEscInMachineControl(Rig &rig)
{
    rig.session().mode.ctrlb = true;
    int k = key::Escape;
    rig.form->Form_KeyPress(k);
}

Outcome counterAtStartup(Rig &rig, const Place &place)
{
    place();
    // Four rows: the counter's row 2 is inside the list.
    rig.writeFile("\\MACautro.txt", bytesOf(Kind::List, Form::Utf8Bom) +
                                        "SN0003\t00-1A-2B-3C-00-03\r\n"
                                        "SN0004\t00-1A-2B-3C-00-04\r\n");
    rig.load();
    rig.openPort();
    pressEscInMachineControl(rig);
    Outcome o = observe(rig);
    o.progress = rig.session().mac.ctrlc;
    if (rig.session().mac.ctrlc)
        o.told += QStringLiteral("\nrow %1").arg(rig.session().mac.macna);
    return o;
}

Outcome macList(Rig &rig, const Place &place)
{
    rig.load();
    rig.openPort();
    place();
    pressEscInMachineControl(rig);
    Outcome o = observe(rig);
    o.progress = rig.session().mac.ctrlc;
    if (rig.session().mac.ctrlc)
        o.told += QStringLiteral("\nrows %1").arg(rig.session().mac.lmc);
    return o;
}

Outcome logViewer(Rig &rig, const Place &place)
{
    rig.load();
    place(); // start-up rewrites the log: the bad one comes after
    rig.label2.setCaption(QStringLiteral("本页文字"));
    rig.form->Label1_MouseDown(mouse::Left, key::CtrlMask);
    return observe(rig);
}

Outcome viewPicture(Rig &rig, const Place &place)
{
    rig.load();
    place();
    rig.form->Option1_Click(3); // the terminal view
    int k = 'F';
    rig.form->RichTextBox1_KeyDown(k, key::CtrlMask);
    Outcome o = observe(rig);
    o.progress = !rig.view1.isVisible(); // back on the picture screen all the same
    return o;
}

Outcome backgroundPicture(Rig &rig, const Place &place)
{
    rig.load();
    place();
    rig.form->Form_Resize();
    rig.clock.runFor(ms(2000)); // the second paint
    return observe(rig);
}

struct Handler {
    const char *name;
    const char *file;
    Kind kind;
    std::function<Outcome(Rig &, const Place &)> run;
    QString after; // what the port gets after a usable script (the erase's final line end)
    bool warnsUnended = false; // names a last line without a line end, which is not sent
};

const std::vector<Handler> &handlers()
{
    static const std::vector<Handler> h = {
        {"Counter", "/macna.txt", Kind::Counter, counterAtStartup, {}},
        {"BiosButton",
         "/BIOS.txt",
         Kind::Script,
         [](Rig &r, const Place &p) { return modeButton(r, p, 0); },
         {},
         true},
        {"OsButton",
         "/OS.txt",
         Kind::Script,
         [](Rig &r, const Place &p) { return modeButton(r, p, 1); },
         {},
         true},
        {"ChosenScript",
         "/sda.txt",
         Kind::Script,
         [](Rig &r, const Place &p) { return modeButton(r, p, 2); },
         {},
         true},
        {"EraseScript", "/erase.txt", Kind::Script, eraseScript, QStringLiteral("\r\n"), true},
        {"SequencerBios",
         "/BIOS.txt",
         Kind::Script,
         [](Rig &r, const Place &p) { return sequencer(r, p, Stage::BiosPrompt); },
         {}},
        {"SequencerOs",
         "/OS.txt",
         Kind::Script,
         [](Rig &r, const Place &p) { return sequencer(r, p, Stage::OsPrompt); },
         {}},
        {"SequencerTest",
         "/test.txt",
         Kind::Script,
         [](Rig &r, const Place &p) { return sequencer(r, p, Stage::Login); },
         {}},
        {"MacList", "\\MACautro.txt", Kind::List, macList, {}},
        {"LogViewer", "/110.txt", Kind::Log, logViewer, {}},
        {"ViewPicture", "/top.jpg", Kind::Picture, viewPicture, {}},
        {"BackgroundPicture", "\\top1.jpg", Kind::Picture, backgroundPicture, {}},
    };
    return h;
}

// ---- What each form should come to ----------------------------------------------------------

struct Expect {
    std::optional<QString> sent;  // nothing when unset
    QStringList told;             // each is part of what the operator is told
    std::optional<bool> progress; // checked when the handler reports it
    QStringList shown;            // each is part of what is drawn
    QStringList notShown;         // none of these is drawn
};

Expect expect(std::optional<QString> sent, QStringList told, std::optional<bool> progress)
{
    return Expect{std::move(sent), std::move(told), progress, {}, {}};
}

// Why a file that cannot be read is refused; the message names the file too.
QString refusal(Form form)
{
    switch (form) {
    case Form::Missing:
        return QStringLiteral("文件不存在");
    case Form::Empty:
        return QStringLiteral("是空的");
    case Form::Folder:
        return QStringLiteral("是一个文件夹");
    case Form::NoPermission:
        return QStringLiteral("没有读取权限");
    case Form::Huge:
        return QStringLiteral("文件太大（50 MB，最多 16 MB）");
    case Form::Binary:
    case Form::InvalidGb18030:
        return QStringLiteral("不是文本（GB18030 或 UTF-8）");
    case Form::LfOnly:
        return QStringLiteral("没有以回车（CR LF）结尾的行");
    default:
        return {};
    }
}

Expect scriptExpect(const Handler &h, Form form)
{
    const QString name = QString::fromLatin1(h.file).mid(1);
    switch (form) {
    case Form::CrOnly:
        return expect(QStringLiteral("cmd1命令2") + h.after, {}, true);
    case Form::Utf8Bom:
        return expect(QStringLiteral("cmd1\n命令2") + h.after, {}, true);
    case Form::NoFinalEnd:
        return expect(QStringLiteral("cmd1") + h.after,
                      h.warnsUnended ? QStringList{name, QStringLiteral("“命令2”没有以回车结尾")}
                                     : QStringList{},
                      true);
    default:
        return expect(std::nullopt, {name, refusal(form)}, false);
    }
}

Expect counterExpect(Form form)
{
    const QString started = QStringLiteral("MAC开始导入升级！");
    switch (form) {
    case Form::Missing:
        return expect(std::nullopt, {started, QStringLiteral("row 0")}, true);
    case Form::CrOnly:
    case Form::LfOnly:
    case Form::NoFinalEnd:
    case Form::Utf8Bom:
        return expect(std::nullopt, {started, QStringLiteral("row 2")}, true);
    case Form::Empty:
        return expect(std::nullopt, {QStringLiteral("macna.txt"), QStringLiteral("文件是空的")},
                      false);
    case Form::InvalidGb18030: // the bad bytes follow the number, which is whole
        return expect(std::nullopt, {started, QStringLiteral("row 2")}, true);
    case Form::Binary:
        return expect(std::nullopt, {QStringLiteral("macna.txt"), QStringLiteral("不是一个数")},
                      false);
    default:
        return expect(std::nullopt, {QStringLiteral("macna.txt"), refusal(form)}, false);
    }
}

const QString kNoRowsLeft = QStringLiteral("没有要写入的行");

Expect listExpect(Form form)
{
    const QString started = QStringLiteral("MAC开始导入升级！");
    switch (form) {
    case Form::NoFinalEnd:
    case Form::Utf8Bom:
        return expect(std::nullopt, {started, QStringLiteral("rows 2")}, true);
    // Lines end at CR or LF as at CR LF; the operator is told the list was read so.
    case Form::CrOnly:
    case Form::LfOnly:
        return expect(std::nullopt, {started, QStringLiteral("行尾"), QStringLiteral("rows 2")},
                      true);
    // A list without a row to program does not start MAC programming.
    case Form::Empty:
        return expect(std::nullopt, {QStringLiteral("请再打开文件！"), kNoRowsLeft}, false);
    case Form::Binary:
        return expect(std::nullopt, {kNoRowsLeft}, false);
    case Form::InvalidGb18030:
        return expect(std::nullopt, {QStringLiteral("rows 2")}, true);
    case Form::Missing:
    case Form::Folder:
    case Form::NoPermission:
    case Form::Huge:
        return expect(std::nullopt, {QStringLiteral("MACautro.txt"), refusal(form)}, false);
    }
    return expect(std::nullopt, {}, std::nullopt);
}

Expect logExpect(Form form)
{
    // The page text is shown whatever the log holds.
    Expect e{std::nullopt, {}, std::nullopt, {QStringLiteral("本页文字")}, {}};
    switch (form) {
    case Form::CrOnly:
    case Form::NoFinalEnd:
    case Form::Utf8Bom:
        e.shown << QStringLiteral("L1") << QStringLiteral("日志2");
        break;
    case Form::Huge:
        e.shown << newestHugeLogLine();
        e.notShown << QString(QChar(0xFFFD));
        break;
    default:
        break;
    }
    if (form == Form::Utf8Bom)
        e.notShown << QString(QChar(0xFEFF));
    return e;
}

Expect expectFor(const Handler &h, Form form)
{
    switch (h.kind) {
    case Kind::Script:
        return scriptExpect(h, form);
    case Kind::Counter:
        return counterExpect(form);
    case Kind::List:
        return listExpect(form);
    case Kind::Log:
        return logExpect(form);
    case Kind::Picture:
        return expect(std::nullopt, {}, true); // nothing to tell: no picture
    }
    return {};
}

struct FileCase {
    size_t handler;
    Form form;
};

class BadFiles : public ::testing::TestWithParam<FileCase>
{
};

// A file this user may not read, as the disk reports it: the same for root (whom file
// modes do not stop) and for anyone else.
class UnreadableFile : public DiskFiles
{
public:
    UnreadableFile(const QString &folder, QString denied)
        : DiskFiles(folder), m_denied(std::move(denied))
    {
    }
    ReadResult readText(const QString &path, qint64 maxBytes, ReadPart part) const override
    {
        if (path != m_denied)
            return DiskFiles::readText(path, maxBytes, part);
        ReadResult r;
        r.error = QStringLiteral("没有读取权限");
        return r;
    }

private:
    QString m_denied;
};

TEST_P(BadFiles, KeepWorkingTellAndSendOnlyWhatTheFileHolds)
{
    const Handler &h = handlers()[GetParam().handler];
    const Form form = GetParam().form;
    // Pictures are read by the window itself, not through the program's files.
    if (form == Form::NoPermission && h.kind == Kind::Picture && runningAsRoot())
        GTEST_SKIP() << "running as root: file permissions do not stop root from reading";
    const QString literal = QString::fromLatin1(h.file);

    Rig rig;
    if (form == Form::NoPermission && h.kind != Kind::Picture)
        rig.useFiles(std::make_unique<UnreadableFile>(rig.dir.path(), rig.path(literal)));
    const Outcome o = h.run(rig, [&] { place(rig, literal, h.kind, form); });
    const Expect e = expectFor(h, form);

    EXPECT_EQ(o.sent, e.sent.value_or(QString()));
    for (const QString &t : e.told)
        EXPECT_TRUE(o.told.contains(t)) << t.toStdString() << " in " << o.told.toStdString();
    if (h.kind == Kind::Log || h.kind == Kind::Picture) {
        EXPECT_TRUE(rig.dialogs.shown().empty());
    }
    if (e.progress && o.progress) {
        EXPECT_EQ(*o.progress, *e.progress);
    }
    for (const QString &s : e.shown)
        EXPECT_TRUE(o.shown.contains(s)) << s.toStdString();
    for (const QString &s : e.notShown)
        EXPECT_FALSE(o.shown.contains(s)) << s.toStdString();
    expectUnchanged(rig, literal, h.kind, form);

    // The program goes on: in manual control a line from the switch is shown as usual.
    Session &f = rig.session();
    f.mode.ctrlb = false;
    f.mac.ctrlc = false;
    rig.port.receive(QStringLiteral("still here"));
    EXPECT_TRUE(rig.view1.text().contains(QStringLiteral("still here")) ||
                rig.surface.drawnText().contains(QStringLiteral("still here")));

    if (form == Form::NoPermission)
        ::chmod(QFile::encodeName(rig.path(literal)).constData(), 0600);
}

std::vector<FileCase> allCases()
{
    std::vector<FileCase> cases;
    for (size_t i = 0; i < handlers().size(); ++i)
        for (Form form : kForms)
            cases.push_back({i, form});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Every, BadFiles, ::testing::ValuesIn(allCases()), [](const auto &row) {
    return std::string(handlers()[row.param.handler].name) + "_" + formName(row.param.form);
});

// ---- The limit and the tail read ------------------------------------------------------------

struct TailCase {
    const char *name;
    QByteArray bytes;
    qint64 maxBytes;
    QString text; // what is read
};

class BadFilesTail : public ::testing::TestWithParam<TailCase>
{
};

TEST_P(BadFilesTail, StartsAtALineAndNeverHalfACharacter)
{
    const TailCase &c = GetParam();
    Rig rig;
    rig.writeFile("/110.txt", c.bytes);
    const ReadResult r = rig.files->readText(rig.path("/110.txt"), c.maxBytes, ReadPart::Tail);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.text, c.text);
    EXPECT_FALSE(r.undecodable);
}

const QByteArray kTwoGbLines = gb("一二\r\n三四\r\n"); // 4 + 2 + 4 + 2 bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFilesTail,
    ::testing::Values(
        TailCase{"SmallFileWhole", kTwoGbLines, 100, QStringLiteral("一二\r\n三四\r\n")},
        TailCase{"ExactlyTheLimit", kTwoGbLines, 12, QStringLiteral("一二\r\n三四\r\n")},
        TailCase{"CutInsideACharacter", kTwoGbLines, 9, QStringLiteral("三四\r\n")},
        TailCase{"CutAtALineStart", kTwoGbLines, 6, QStringLiteral("三四\r\n")},
        TailCase{"CutBetweenCrAndLf", kTwoGbLines, 7, QStringLiteral("三四\r\n")},
        TailCase{"CrOnlyLines", gb("一二\r三四\r"), 6, QStringLiteral("三四\r")},
        TailCase{"NoLineStartInTheTail", gb("一二三四五六"), 5, QString()},
        TailCase{"Utf8CutInsideACharacter", QByteArray("\xEF\xBB\xBF") + "一\r\n二\r\n", 6,
                 QStringLiteral("二\r\n")}),
    [](const auto &row) { return std::string(row.param.name); });

struct LimitCase {
    const char *name;
    qint64 size;
    qint64 maxBytes;
    bool ok;
    const char *error;
};

class BadFilesLimit : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(BadFilesLimit, ABiggerFileIsNotRead)
{
    const LimitCase &c = GetParam();
    Rig rig;
    QFile f(rig.path("/BIOS.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(c.size));
    f.close();
    const ReadResult r = rig.files->readText(rig.path("/BIOS.txt"), c.maxBytes);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.error, QString::fromUtf8(c.error));
    if (c.ok) {
        EXPECT_EQ(r.text.size(), c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFilesLimit,
    ::testing::Values(LimitCase{"AtTheDefaultLimit", kMaxTextFileBytes, kMaxTextFileBytes, true,
                                ""},
                      LimitCase{"OneByteOver", kMaxTextFileBytes + 1, kMaxTextFileBytes, false,
                                "文件太大（16.0 MB，最多 16 MB）"},
                      LimitCase{"FiftyMegabytes", kHugeBytes, kMaxTextFileBytes, false,
                                "文件太大（50 MB，最多 16 MB）"},
                      LimitCase{"SmallLimit", 3 * 1024 * 1024 / 2, 1024 * 1024, false,
                                "文件太大（1.5 MB，最多 1 MB）"}),
    [](const auto &row) { return std::string(row.param.name); });

// ---- A program folder that cannot be written ------------------------------------------------

// Every write fails as on a read-only disk: the same for root and for anyone else.
class ReadOnlyDisk : public DiskFiles
{
public:
    using DiskFiles::DiskFiles;
    bool rewrite(const QString &, const QString &, QString *error) override { return no(error); }
    bool append(const QString &, const QString &, QString *error) override { return no(error); }
    using DiskFiles::appendLog;
    bool appendLog(const QString &, QStringView, QStringView, QString *error) override
    {
        return no(error);
    }
    bool replaceAtomically(const QString &, const QString &, QString *error) override
    {
        return no(error);
    }
    bool tryLock(const QString &path, QString *why) override
    {
        if (why)
            *why = QStringLiteral("无法创建锁文件 %1").arg(path);
        return false;
    }

private:
    static bool no(QString *error)
    {
        if (error)
            *error = QStringLiteral("只读文件系统");
        return false;
    }
};

enum class ReadOnlyBy { Permissions, Disk };

class BadFilesReadOnlyFolder : public ::testing::TestWithParam<ReadOnlyBy>
{
};

TEST_P(BadFilesReadOnlyFolder, SaysSoAndKeepsGoing)
{
    Rig rig;
    rig.writeFile("/BIOS.txt", "bios1\r\nbios2\r\n");
    rig.writeFile("\\MACautro.txt", bytesOf(Kind::List, Form::Utf8Bom));
    rig.writeFile("/macna.txt", "1\r\n");
    rig.writeFile("/110.txt", "earlier log\r\n");
    if (GetParam() == ReadOnlyBy::Permissions) {
        if (runningAsRoot())
            GTEST_SKIP() << "running as root: a folder without write permission is still "
                            "writable for root (the read-only disk case covers it)";
        // The folder and every file in it.
        for (const QString &name : QDir(rig.dir.path()).entryList(QDir::Files))
            ASSERT_EQ(::chmod(QFile::encodeName(rig.path(u'/' + name)).constData(), 0444), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(rig.dir.path()).constData(), 0555), 0);
    } else {
        rig.useFiles(std::make_unique<ReadOnlyDisk>(rig.dir.path()));
    }
    Form1 &form = *rig.form;
    Session &f = form.session();

    // Start-up: the capture log cannot be started, and the operator is told.
    rig.load();
    rig.openPort();
    EXPECT_TRUE(rig.label1.caption().contains(QStringLiteral("无法写入记录文件")));
    EXPECT_TRUE(rig.label1.caption().contains(rig.path("/110.txt")));
    EXPECT_EQ(rig.readFile("/110.txt"), QByteArray("earlier log\r\n")) << "the old log stays";

    // Scripts are read and sent as usual.
    form.Option1_Click(0);
    form.Form_Click();
    QString sent;
    for (const PortWrite &w : rig.port.writes())
        sent += w.text;
    EXPECT_EQ(sent, QStringLiteral("bios1\nbios2"));

    // Pages keep filling: the text stays on the page, and no second message.
    rig.label1.setCaption(QString());
    for (int i = 0; i < 200; ++i)
        rig.port.receive(QStringLiteral("line %1\r\n").arg(i));
    EXPECT_TRUE(rig.view1.text().contains(QStringLiteral("line 199")) ||
                rig.surface.drawnText().contains(QStringLiteral("line 199")));
    EXPECT_EQ(rig.label1.caption(), QString()) << "told once, at start-up";

    // MAC programming cannot record what it writes: it does not start, and says why.
    pressEscInMachineControl(rig);
    EXPECT_FALSE(f.mac.ctrlc);
    EXPECT_TRUE(rig.label1.caption().contains(QStringLiteral("MAC导入升级没有开启")));
    EXPECT_TRUE(rig.label1.caption().contains(QStringLiteral("锁文件")));
    EXPECT_EQ(rig.readFile("/macna.txt"), QByteArray("1\r\n"));
    EXPECT_FALSE(rig.exists("/macnamac.txt"));

    if (GetParam() == ReadOnlyBy::Permissions)
        ::chmod(QFile::encodeName(rig.dir.path()).constData(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Folder, BadFilesReadOnlyFolder,
                         ::testing::Values(ReadOnlyBy::Permissions, ReadOnlyBy::Disk),
                         [](const auto &row) {
                             return std::string(row.param == ReadOnlyBy::Permissions ? "Permissions"
                                                                                     : "Disk");
                         });

} // namespace

// The program folder: --folder, BENCHTERM_DIR, the executable's folder when writable and not
// an installed bin folder, else ~/benchterm (created); and the start-up note naming it.

#include "platform/ProgramFolder.h"
#include "fakes/Permissions.h"
#include "support/InstalledLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace bt;
using Source = ProgramFolder::Source;

namespace
{

struct FolderCase {
    const char *name;
    const char *option;      // relative to the scratch folder, or nullptr
    const char *environment; // relative to the scratch folder, or nullptr
    const char *executable;  // relative to the scratch folder
    bool installedLayout;    // share/applications/benchterm.desktop beside the bin folder
    bool homeFolderExists;
    const char *expected; // relative to the scratch folder
    Source source;
    bool created;
};

class ProgramFolderOrder : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(ProgramFolderOrder, TakesTheFirstThatApplies)
{
    const FolderCase &c = GetParam();
    QTemporaryDir scratch;
    QDir root(scratch.path());
    auto at = [&](const char *relative) {
        return relative ? root.filePath(QString::fromUtf8(relative)) : QString();
    };
    for (const char *folder : {c.option, c.environment, c.executable}) {
        if (folder) {
            ASSERT_TRUE(root.mkpath(at(folder)));
        }
    }
    ASSERT_TRUE(root.mkpath(QStringLiteral("home")));
    if (c.installedLayout) {
        ASSERT_TRUE(test::makeInstalledLayout(root));
    }
    if (c.homeFolderExists) {
        ASSERT_TRUE(root.mkpath(QStringLiteral("home/benchterm")));
    }

    const ProgramFolder f = chooseProgramFolder(
        {at(c.option), at(c.environment), at(c.executable), root.filePath(QStringLiteral("home"))});
    EXPECT_EQ(f.path, at(c.expected));
    EXPECT_EQ(f.source, c.source);
    EXPECT_EQ(f.created, c.created);
    EXPECT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    EXPECT_TRUE(QFileInfo(f.path).isDir());

    const QString note = programFolderNote(f);
    EXPECT_EQ(note.isEmpty(), c.source == Source::Executable) << note.toStdString();
    EXPECT_EQ(note.contains(f.path), c.source != Source::Executable) << note.toStdString();
    EXPECT_EQ(note.contains(QStringLiteral("已新建")), c.created) << note.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFolderOrder,
    ::testing::Values(
        FolderCase{"OptionFirst", "given", "env", "build/src", false, false, "given",
                   Source::Option, false},
        FolderCase{"EnvironmentNext", nullptr, "env", "build/src", false, false, "env",
                   Source::Environment, false},
        FolderCase{"WritableExecutableFolder", nullptr, nullptr, "build/src", false, false,
                   "build/src", Source::Executable, false},
        // An installed copy: its bin folder is never the program folder, even for root.
        FolderCase{"InstalledCopyUsesHomeAndCreatesIt", nullptr, nullptr, "usr/bin", true, false,
                   "home/benchterm", Source::Home, true},
        FolderCase{"InstalledCopyFindsHomeFolder", nullptr, nullptr, "usr/bin", true, true,
                   "home/benchterm", Source::Home, false},
        // A bin folder of a build tree, with no installed files beside it, is used as is.
        FolderCase{"BinFolderWithoutInstalledFiles", nullptr, nullptr, "usr/bin", false, false,
                   "usr/bin", Source::Executable, false}),
    [](const ::testing::TestParamInfo<FolderCase> &i) { return std::string(i.param.name); });

TEST(ProgramFolderHome, ReadOnlyExecutableFolderFallsBackToHome)
{
    if (!fake::permissionBitsBindUs())
        GTEST_SKIP() << "as root or on Windows a folder without write permission bits is still "
                        "writable";
    QTemporaryDir scratch;
    QDir root(scratch.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("opt/bench")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("home")));
    const QString exe = root.filePath(QStringLiteral("opt/bench"));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
    const ProgramFolder f =
        chooseProgramFolder({QString(), QString(), exe, root.filePath(QStringLiteral("home"))});
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(f.source, Source::Home);
    EXPECT_EQ(f.path, root.filePath(QStringLiteral("home/benchterm")));
    EXPECT_TRUE(f.created);
}

TEST(ProgramFolderHome, AHomeFolderThatCannotBeMadeIsNamedInTheNote)
{
    // A file where ~/benchterm should be: the folder cannot be created.
    QTemporaryDir scratch;
    QDir root(scratch.path());
    ASSERT_TRUE(test::makeInstalledLayout(root));
    QFile inTheWay(root.filePath(QStringLiteral("home/benchterm")));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    const ProgramFolder f =
        chooseProgramFolder({QString(), QString(), root.filePath(QStringLiteral("usr/bin")),
                             root.filePath(QStringLiteral("home"))});
    EXPECT_EQ(f.source, Source::Home);
    EXPECT_FALSE(f.created);
    EXPECT_FALSE(f.error.isEmpty());
    const QString note = programFolderNote(f);
    EXPECT_TRUE(note.contains(f.path) && note.contains(f.error)) << note.toStdString();
}

} // namespace

/*
 * Builds the fixture. FakePlatform places each control at its design geometry and hands out
 * pointers to its fakes through wired(). Rig adds a temporary folder, DiskFiles over it and a
 * Form1 built on both. The form is rebuilt whenever the files or registry change, and the journal
 * is printed when a test fails.
 */
#include "Rig.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <QFile>

namespace bt::fake
{

FakePlatform::FakePlatform()
{
    // The four entries share an index: option i gets caption i and top i, with left, width and
    // height the same for all.
    const char16_t *captions[4] = {u"bs", u"os", u"sda", u"TXT"};
    const double tops[4] = {3600, 4440, 5280, 2040};
    for (int i = 0; i < 4; ++i) {
        option1[size_t(i)] = std::make_unique<FakeOptionButton>(QString::fromUtf16(captions[i]));
        option1[size_t(i)]->setGeometry({13320, tops[i], 612, 492});
    }
    option2.setGeometry({13320, 6120, 612, 492});
    text1.setGeometry({13320, 2760, 612, 480});
    view1.setGeometry({12240, 7320, 2172, 1212});
    view1.setVisible(true);
    view2.setGeometry({2400, 2040, 9252, 3972});
    view3.setGeometry({2280, 1800, 9852, 4812});
    view3.setVisible(true);
    label1.setGeometry({240, 360, 13068, 7512});
    label2.setGeometry({720, 240, 13212, 492});
    label2.setCaption(QStringLiteral("Label2"));
    // Drops anything the set-up calls recorded, so each test's journal starts empty.
    journal.clear();
}

FormPlatform FakePlatform::wired(Files *files, MacRegistry *registry)
{
    FormPlatform p;
    p.MSComm1 = &port;
    p.RichTextBox1 = &view1;
    p.RichTextBox2 = &view2;
    p.RichTextBox3 = &view3;
    p.Text1 = &text1;
    p.Label1 = &label1;
    p.Label2 = &label2;
    for (int i = 0; i < 4; ++i)
        p.Option1[size_t(i)] = option1[size_t(i)].get();
    p.Option2 = &option2;
    p.Timer1 = &timer1;
    p.Timer2 = &timer2;
    p.Timer3 = &timer3;
    p.Timer5 = &timer5;
    p.Timer6 = &timer6;
    p.window = &window;
    p.surface = &surface;
    p.dialogs = &dialogs;
    p.clipboard = &clipboard;
    p.clock = &clock;
    p.events = &events;
    p.files = files;
    p.registry = registry;
    return p;
}

Rig::Rig()
{
    files = std::make_unique<DiskFiles>(dir.path());
    form = std::make_unique<Form1>(wired(files.get(), nullptr));
}

Rig::~Rig()
{
    // A failed test shows everything the fakes recorded, in order.
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "Recorded sequence:\n%s\n", journal.dump().c_str());
    // The form is destroyed after the dump, and before the files and folder it points into.
    form.reset();
}

QString Rig::path(const QString &name) const
{
    return files->path(name);
}

void Rig::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    // If the open fails, nothing is written and nothing is reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray Rig::readFile(const QString &name) const
{
    // The logs a handler appended to are written out when it returns; a test that called a
    // unit directly looks at the folder after that point.
    files->closeHeld();
    QFile f(path(name));
    // A missing or unreadable file comes back as an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool Rig::exists(const QString &name) const
{
    return QFile::exists(path(name));
}

void Rig::useFiles(std::unique_ptr<DiskFiles> replacement)
{
    // The old form goes first because it holds the files that are about to be replaced. The stored
    // registry is passed on to the new form.
    form.reset();
    files = std::move(replacement);
    form = std::make_unique<Form1>(wired(files.get(), m_registry));
}

void Rig::useRegistry(MacRegistry *registry)
{
    form.reset();
    m_registry = registry;
    form = std::make_unique<Form1>(wired(files.get(), m_registry));
}

void Rig::openPort()
{
    // Marks the port open without calling open(), so properties() and opens() record nothing. The
    // session fields take the values a successful open would have left.
    port.setOpen(true);
    form->session().mode.lastport = 1;
    form->session().mode.band = QStringLiteral("9600,n,8,1");
}

} // namespace bt::fake

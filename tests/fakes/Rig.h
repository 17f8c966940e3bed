#pragma once
// A Form1 wired to recording fakes and a temporary program folder: the fixture of the unit
// tests. rig.load() runs start-up. When the test has failed by the time the rig goes, it
// prints the whole recorded sequence (rig.dump()).

#include "Fakes.h"
#include "platform/Files.h"
#include "session/Form1.h"

#include <QTemporaryDir>

#include <memory>

namespace bt::fake
{

// The fakes of one program and their wiring into a FormPlatform, with the geometry of the
// window's controls. What a test runs the form on (files, registry) comes on top.
class FakePlatform
{
public:
    FakePlatform();
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;
    // The platform wired to these fakes, to files and to a registry (may be null).
    FormPlatform wired(Files *files, MacRegistry *registry);

    Journal journal;
    FakeClock clock{journal};
    FakeSerialPort port{clock, journal};
    FakeTextView view1;
    FakeTextView view2{QStringLiteral("RichTextBox2")};
    FakeTextView view3{QStringLiteral("RichTextBox3")};
    FakeTextBox text1;
    FakeLabel label1{QStringLiteral("Label1"), journal};
    FakeLabel label2{QStringLiteral("Label2"), journal};
    std::array<std::unique_ptr<FakeOptionButton>, 4> option1;
    FakeOptionButton option2{QStringLiteral("人")};
    FakeTimer timer1{QStringLiteral("Timer1"), clock, journal};
    FakeTimer timer2{QStringLiteral("Timer2"), clock, journal};
    FakeTimer timer3{QStringLiteral("Timer3"), clock, journal};
    FakeTimer timer5{QStringLiteral("Timer5"), clock, journal};
    FakeTimer timer6{QStringLiteral("Timer6"), clock, journal};
    FakeWindow window{journal};
    FakeSurface surface{journal};
    FakeDialogs dialogs{journal};
    FakeClipboard clipboard;
    FakeEventLoop events{journal};
};

class Rig : public FakePlatform
{
public:
    Rig();
    ~Rig();

    void load() { form->Form_Load(); }
    // The session of the form (rebuilt with it).
    Session &session() { return form->session(); }
    std::string dump() const { return journal.dump(); }

    // The program folder.
    QString path(const QString &name) const;
    void writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;
    bool exists(const QString &name) const;

    // Opens the fake port as the operator would have (without the dialogs).
    void openPort();
    // Rebuilds the form on other files of the same folder (a DiskFiles subclass that
    // injects failures); call before load().
    void useFiles(std::unique_ptr<DiskFiles> replacement);
    // Rebuilds the form with the factory's registry; call before load().
    void useRegistry(MacRegistry *registry);

    QTemporaryDir dir;
    std::unique_ptr<DiskFiles> files;
    std::unique_ptr<Form1> form;

private:
    MacRegistry *m_registry = nullptr;
};

} // namespace bt::fake

/*
 * Builds the main window's controls at their design geometry, fonts and captions. It gathers them,
 * the port, the timers and the services into a FormPlatform and creates Form1 over it. Each
 * service comes from the test's options or is made and owned here. An application-wide event
 * filter turns keys and mouse presses, releases and double clicks on this window's widgets into
 * Form1's handlers. The widget overrides deliver resizes, the first show, background clicks and
 * closing. Label1's caption is diverted to a status line kept just below Label1's area.
 */
#include "MainWindow.h"

#include "platform/ProgramFolder.h"
#include "platform/qt/KeyCodes.h"
#include "platform/qt/Twips.h"
#include "session/KeyRouting.h"
#include "state/ControlMode.h"
#include "state/Limits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>

#include <algorithm>

namespace bt
{

namespace
{

QFont designFont(const QString &family, double points, bool bold = true)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// When checked, the border turns inset and the colour is darkened to four fifths in integers. For
// example, (255,255,128) becomes (204,204,102).
QString buttonStyle(Rgb c)
{
    return QStringLiteral("QPushButton { background-color: rgb(%1,%2,%3); border: 2px outset "
                          "rgb(%1,%2,%3); padding: 0px; }"
                          "QPushButton:checked { border: 2px inset rgb(%1,%2,%3); "
                          "background-color: rgb(%4,%5,%6); }")
        .arg(c.r)
        .arg(c.g)
        .arg(c.b)
        .arg(c.r * 4 / 5)
        .arg(c.g * 4 / 5)
        .arg(c.b * 4 / 5);
}

// Any other button (for example back or forward) maps to 0.
int mouseButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return mouse::Left;
    case Qt::RightButton:
        return mouse::Right;
    case Qt::MiddleButton:
        return mouse::Middle;
    default:
        return 0;
    }
}

// Shift, Ctrl and Alt become the handlers' bit masks; other modifiers are dropped.
int shiftState(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? key::ShiftMask : 0) |
           ((m & Qt::ControlModifier) ? key::CtrlMask : 0) |
           ((m & Qt::AltModifier) ? key::AltMask : 0);
}

} // namespace

MainWindow::MainWindow(const MainWindowOptions &options)
    : m_rtb1(new TextPane(this)), m_rtb2(QStringLiteral("RichTextBox2")),
      m_rtb3(new TextPane(this)), m_text1(new QLineEdit(this)), m_label1(new QLabel(this)),
      m_label2(new QLabel(this)), m_status(new QLabel(this)), m_option2(new QPushButton(this))
{
    setWindowTitle(QStringLiteral("Orvella 串口通信"));
    setFont(designFont(QStringLiteral("微软雅黑"), 15));
    // The design size in twips is converted to pixels for this widget's screen.
    resize(toPixels(14565, this), toPixels(8595, this));

    // Design values of the controls (twips, fonts, colours, captions).
    m_rtb1.setGeometry({12240, 7320, 2172, 1212});
    m_rtb1.widget()->setFont(designFont(QStringLiteral("华文新魏"), 22.5));
    m_rtb2.setGeometry({2400, 2040, 9252, 3972});
    m_rtb3.setGeometry({2280, 1800, 9852, 4812});
    m_rtb3.widget()->setFont(designFont(QStringLiteral("微软雅黑"), 15));
    m_rtb3.setText(QStringLiteral("RichTextBox3"));
    m_text1.setGeometry({13320, 2760, 612, 480});
    m_text1.widget()->setFont(designFont(QStringLiteral("宋体"), 18));
    m_text1.setText(QStringLiteral("1"));
    m_label1.setGeometry({240, 360, 13068, 7512});
    m_label1.widget()->setFont(designFont(QStringLiteral("微软雅黑"), 16.5));
    m_label1.widget()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label1.widget()->setWordWrap(true);
    m_label1.widget()->setAttribute(Qt::WA_TranslucentBackground);
    m_label2.setGeometry({720, 240, 13212, 492});
    m_label2.setCaption(QStringLiteral("Label2"));
    m_status->setFont(designFont(QStringLiteral("微软雅黑"), 12));
    m_status->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255,255,225); color: "
                                           "black; border: 1px solid rgb(160,160,160); padding: "
                                           "0px 6px; }"));
    m_status->setTextFormat(Qt::PlainText);
    // Presses go through to the window, as where the line is not shown.
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_status->hide();
    // Captions given to Label1 are passed to showStatus, which puts them in the status line.
    m_label1.showCaptionElsewhere([this](const QString &caption) { showStatus(caption); });

    struct ButtonDesign {
        const char16_t *caption;
        Rgb colour;
        double top;
        double points;
    };
    // All four buttons share one column at 13320 twips and one size. They differ in top, colour,
    // caption and point size. The array index is what pressOption, and so Option1_Click, receives.
    const ButtonDesign designs[4] = {{u"bs", {255, 255, 192}, 3600, 22.5},
                                     {u"os", {255, 255, 128}, 4440, 22.5},
                                     {u"sda", {128, 255, 128}, 5280, 18},
                                     {u"TXT", {128, 255, 128}, 2040, 15}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(this);
        // The wrapper is owned through unique_ptr. The QPushButton itself is a child of the
        // window.
        m_option1[size_t(i)] = std::make_unique<QtOptionButton>(b);
        QtOptionButton &o = *m_option1[size_t(i)];
        b->setCheckable(true);
        b->setStyleSheet(buttonStyle(designs[i].colour));
        o.setGeometry({13320, designs[i].top, 612, 492});
        o.setDesignFont(designFont(QStringLiteral("@微软雅黑"), designs[i].points));
        o.setCaption(QString::fromUtf16(designs[i].caption));
        // i is captured by value, so each button reports its own index.
        QObject::connect(b, &QPushButton::clicked, this, [this, i] { pressOption(i); });
    }
    m_option2.widget()->setCheckable(true);
    m_option2.widget()->setStyleSheet(buttonStyle({255, 255, 128}));
    m_option2.setGeometry({13320, 6120, 612, 492});
    m_option2.setDesignFont(designFont(QStringLiteral("华文隶书"), 25.5));
    // Option2 starts with the caption of the manual control mode.
    m_option2.setCaption(controlModeCaption(ControlMode::Manual));

    // The drawing labels lie under every other control: a shown control gets the mouse
    // where it is shown, and Label1 only the presses on the drawing area itself.
    m_label2.widget()->lower();
    m_label1.widget()->lower();

    // Tab order by the design indexes.
    QWidget *order[] = {m_rtb1.widget(),  option1(0), option1(1),      option1(2),
                        m_text1.widget(), option2(),  m_rtb3.widget(), option1(3)};
    // Each neighbour pair is chained, so Tab runs RichTextBox1, options 0 to 2, Text1, Option2,
    // RichTextBox3, option 3.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);

    // A service the options leave null is made here and owned by the window. Supplied services
    // stay with the caller.
    if (!options.dialogs)
        m_ownDialogs = std::make_unique<QtDialogs>(this);
    // The window's own file service is rooted at the default program folder.
    if (!options.files)
        m_ownFiles = std::make_unique<DiskFiles>(programFolder().path);
    if (!options.clock)
        m_ownClock = std::make_unique<SteadyClock>();
    if (!options.clipboard)
        m_ownClipboard = std::make_unique<QtClipboard>();

    FormPlatform p;
    p.MSComm1 = &m_port;
    p.RichTextBox1 = &m_rtb1;
    p.RichTextBox2 = &m_rtb2;
    p.RichTextBox3 = &m_rtb3;
    p.Text1 = &m_text1;
    p.Label1 = &m_label1;
    p.Label2 = &m_label2;
    for (int i = 0; i < 4; ++i)
        p.Option1[size_t(i)] = m_option1[size_t(i)].get();
    p.Option2 = &m_option2;
    p.Timer1 = &m_timers[0];
    p.Timer2 = &m_timers[1];
    p.Timer3 = &m_timers[2];
    p.Timer5 = &m_timers[3];
    p.Timer6 = &m_timers[4];
    p.window = this;
    p.surface = this;
    p.dialogs = options.dialogs ? options.dialogs : m_ownDialogs.get();
    p.files = options.files ? options.files : m_ownFiles.get();
    p.clock = options.clock ? options.clock : m_ownClock.get();
    p.clipboard = options.clipboard ? options.clipboard : m_ownClipboard.get();
    // The registry is never defaulted: without one in the options, Form1 gets null.
    p.registry = options.registry;
    p.events = &m_events;
    // The port is pointed at the settings file's path before Form1 is created over it.
    m_port.setPortsFile(p.files->path(file::settings));
    // Form1 comes last because p must hold every control, timer and service set up above.
    m_form = std::make_unique<Form1>(p);

    // Installing the filter on the application lets every child widget's events pass eventFilter
    // before the widget sees them. The destructor removes it again.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

void MainWindow::load()
{
    // Start-up runs only when called, not in the constructor, so the window and Form1 exist before
    // Form_Load runs.
    m_form->Form_Load();
}

void MainWindow::pressOption(int index)
{
    // The five buttons latch as one group: the pressed one stays down, the others rise.
    for (int i = 0; i < 4; ++i)
        m_option1[size_t(i)]->setValue(i == index);
    // Option2 rises as well, and only then is Form1 told which option was pressed.
    m_option2.setValue(false);
    m_form->Option1_Click(index);
}

bool MainWindow::handleKey(QObject *, QKeyEvent *event)
{
    const KeyCodes k = keyCodesOf(*event);
    // A key routeKey consumes is swallowed, so no widget sees it.
    if (routeKey(*m_form, k.keyCode, k.shift, k.keyAscii))
        return true;
    // A key no handler consumed goes on to the focused control: the port box edits its
    // number, the views move and scroll (they are read-only, so typing never edits them).
    // The buttons are not worked from the keyboard.
    const QWidget *focus = QApplication::focusWidget();
    if (focus == m_text1.widget() || focus == m_rtb1.widget() || focus == m_rtb3.widget())
        return false;
    // With any other focus (a button, the window), every non-modifier key is swallowed. Modifier
    // keys pass on.
    return !key::isModifier(k.keyCode);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Only widgets of this window are filtered, and nothing while a modal dialog is open. Dialogs
    // and other windows get their events untouched.
    if (!w || w->window() != this || QApplication::activeModalWidget())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (event == m_keyInFlight && m_keyFirstReceiver && w != m_keyFirstReceiver &&
            w->isAncestorOf(m_keyFirstReceiver))
            return false; // the same key on its way up: already handled
        // Remember the event and the widget that saw it first, so the same press seen again at a
        // parent is let through.
        m_keyInFlight = event;
        m_keyFirstReceiver = w;
        return handleKey(watched, static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        // Cleared at the release, so a later press that reuses the same event address is not
        // mistaken for the handled one.
        m_keyInFlight = nullptr;
        return false;
    case QEvent::ShortcutOverride:
        event->accept(); // the handlers see Ctrl+V and friends, not the widgets' shortcuts
        return false;
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        const int button = mouseButton(me->button());
        const int shift = shiftState(me->modifiers());
        // Text1 and RichTextBox1's viewport report the press and still handle it themselves.
        // Label1's press is reported and consumed. Option2's press is consumed, and its action is
        // taken at the release below.
        if (w == m_text1.widget()) {
            m_form->Text1_MouseDown(button, shift);
        } else if (w == m_label1.widget()) {
            m_form->Label1_MouseDown(button, shift);
            return true;
        } else if (w == m_rtb1.widget()->viewport()) {
            m_form->RichTextBox1_MouseDown(button, shift);
        } else if (w == m_option2.widget()) {
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const int button = mouseButton(me->button());
        const int shift = shiftState(me->modifiers());
        if (w == m_rtb1.widget()->viewport()) {
            m_form->RichTextBox1_MouseUp(button, shift);
        } else if (w == m_option2.widget()) {
            // The button grabs the mouse at the press; only a release over it counts.
            if (!w->rect().contains(me->position().toPoint()))
                return true;
            // A release inside Option2 latches it alone down, like pressOption does for the other
            // group, and then calls Option2_MouseUp.
            for (auto &o : m_option1)
                o->setValue(false);
            m_option2.setValue(true);
            m_form->Option2_MouseUp(button, shift);
            return true;
        } else if (w == m_label1.widget()) {
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        // The double click on RichTextBox3's viewport is consumed after Form1 handles it.
        if (w == m_rtb3.widget()->viewport()) {
            m_form->RichTextBox3_DblClick();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click on the window background (where no control covers it).
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_form->Form_Click();
    // The event still goes to the base class after Form_Click.
    CanvasWidget::mouseReleaseEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    CanvasWidget::resizeEvent(event);
    // Resizes before the first show, such as the constructor's resize, do not reach Form1.
    // showEvent gives Form1 its first Form_Resize.
    if (m_shownOnce)
        m_form->Form_Resize();
    placeStatusLine();
}

void MainWindow::showEvent(QShowEvent *event)
{
    CanvasWidget::showEvent(event);
    // Only the first show calls Form_Resize; later shows only re-place the status line.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_form->Form_Resize();
    }
    placeStatusLine();
}

void MainWindow::showStatus(const QString &caption)
{
    // The lines of a status one after the other.
    m_statusText =
        caption.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)
            .join(QStringLiteral("　"));
    placeStatusLine();
}

void MainWindow::placeStatusLine()
{
    // A caption made only of whitespace hides the line.
    if (m_statusText.trimmed().isEmpty()) {
        m_status->hide();
        return;
    }
    const QRect area = m_label1.widget()->geometry();
    // One text line plus 6 px for the border and padding.
    const int height = m_status->fontMetrics().height() + 6;
    // The line sits 3 px below Label1's bottom edge, as wide as Label1.
    m_status->setGeometry(area.left(), area.bottom() + 3, area.width(), height);
    // 14 px are left for the 6 px side paddings and 1 px borders, never below 0. Longer text is
    // cut with an ellipsis.
    const int room = std::max(0, area.width() - 14);
    m_status->setText(m_status->fontMetrics().elidedText(m_statusText, Qt::ElideRight, room));
    // Raised so that any control it overlaps does not cover it.
    m_status->raise();
    m_status->show();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    int cancel = 0;
    // Form_QueryUnload sets cancel to nonzero to keep the window open. Form_Unload runs only when
    // closing goes ahead.
    m_form->Form_QueryUnload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    m_form->Form_Unload();
    event->accept();
}

} // namespace bt

/*
 * Puts the platform's dialog, timer and clipboard services on Qt: a message box with fixed button
 * labels whose click is mapped back to an Answer, the open-file dialog with a converted filter, a
 * precise QTimer that calls a stored handler, and the application clipboard.
 */
#include "QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace bt
{

Answer QtDialogs::messageBox(const QString &text, Buttons buttons, const QString &title,
                             DefaultButton defaultButton)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::NoIcon);
    // Each pointer stays null unless the chosen button set adds that button; the answer is found
    // by comparing the clicked button against these.
    QPushButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
    switch (buttons) {
    case Buttons::Ok:
        ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        break;
    case Buttons::OkCancel:
        ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    case Buttons::YesNo:
        yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setEscapeButton(no);
        break;
    case Buttons::YesNoCancel:
        yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    }
    // The buttons from the left, as the message box function places them.
    QList<QPushButton *> inOrder;
    for (QPushButton *b : {ok, yes, no, cancel})
        if (b)
            inOrder << b;
    // defaultButton counts from the left among the buttons actually added: with OkCancel, 1 picks
    // the cancel button; an index past the last button sets no default.
    const qsizetype which = qsizetype(defaultButton);
    if (which < inOrder.size()) {
        box.setDefaultButton(inOrder.at(which));
        inOrder.at(which)->setFocus();
    }
    box.exec();
    const QAbstractButton *clicked = box.clickedButton();
    if (clicked && clicked == ok)
        return Answer::Ok;
    if (clicked && clicked == yes)
        return Answer::Yes;
    if (clicked && clicked == no)
        return Answer::No;
    // No listed button was clicked, for example the box was closed some other way: the answer is
    // Cancel when the box has one, else No, else Ok.
    if (cancel)
        return Answer::Cancel;
    if (no)
        return Answer::No;
    return Answer::Ok;
}

QString qtFileFilter(const QString &filter)
{
    // The parts are read two at a time, and a trailing label with no pattern is dropped:
    // "Logs|*.log;*.txt" becomes "Logs (*.log *.txt)", and several entries are joined with ";;".
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts[i],
                                                 QString(parts[i + 1]).replace(u';', u' '));
    return entries.join(QStringLiteral(";;"));
}

QString QtDialogs::openFile(const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, QString(), QString(), qtFileFilter(filter));
}

QtTimer::QtTimer()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // A timer whose handler was never set ticks without effect.
        if (m_tick)
            m_tick();
    });
}

void QtTimer::setEnabled(bool on)
{
    // Enabling a running timer does not restart it, so its next tick keeps its time.
    if (on && !m_timer.isActive())
        m_timer.start();
    else if (!on)
        m_timer.stop();
}

QString QtClipboard::text() const
{
    return QApplication::clipboard()->text();
}
void QtClipboard::setText(const QString &text)
{
    QApplication::clipboard()->setText(text);
}
void QtClipboard::clear()
{
    QApplication::clipboard()->clear();
}

} // namespace bt

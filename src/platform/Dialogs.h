#pragma once
// Modal message boxes and the open-file dialog. The logic passes every caption explicitly
// (the application title "串口通信" for boxes without one of their own).

#include <QString>

namespace bt
{

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

// The values of the answers are those of the message box function.
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// The button that Enter presses, counted from the left.
enum class DefaultButton { First, Second, Third };

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // Closing the box with Esc or its close button answers Cancel when there is a Cancel
    // button, otherwise the box's only or negative answer (Ok, No).
    virtual Answer messageBox(const QString &text, Buttons buttons, const QString &title,
                              DefaultButton defaultButton) = 0;
    // Returns the chosen file's path, or "" when cancelled. filter: "label|pattern".
    virtual QString openFile(const QString &filter) = 0;
};

} // namespace bt

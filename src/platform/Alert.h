#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace lumora {

// What an alert says about itself, and so the icon it shows: something went wrong, or the
// listener is only told something.
enum class AlertStyle { Warning, Informational };

// A modal alert with fixed wording. An empty button list means one "OK" button; the
// completion, when set, receives the index of the button chosen.
struct Alert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    std::function<void(int buttonIndex)> completion;
    AlertStyle style = AlertStyle::Warning;
};

} // namespace lumora

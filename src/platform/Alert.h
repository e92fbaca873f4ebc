#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace lumora {

// A modal alert with fixed wording. An empty button list means one "OK" button; the
// completion, when set, receives the index of the button chosen.
struct Alert {
    QString messageText;
    QString informativeText;
    QStringList buttons;
    std::function<void(int buttonIndex)> completion;
};

} // namespace lumora

#pragma once

#include <QString>
#include <QVariantMap>

namespace lumora {

// One posted notification: a name, the posting object (compared by identity only, never
// dereferenced by the centre) and the user info.
struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

} // namespace lumora

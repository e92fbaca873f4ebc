/*
 * Builds exceptions whose what() reads "name: reason", including the one for operations a subclass
 * must replace.
 */
#include "platform/Exception.h"

namespace lumora {

// The base class is built before the members, so the text is joined before name and reason are
// moved away.
Exception::Exception(QString name, QString reason)
    : std::logic_error((name + QStringLiteral(": ") + reason).toStdString())
    , name_(std::move(name))
    , reason_(std::move(reason))
{
}

Exception Exception::mustOverride(const QString& operation)
{
    return Exception(InternalInconsistency, QStringLiteral("You must override %1 in a subclass").arg(operation));
}

} // namespace lumora

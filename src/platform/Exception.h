#pragma once

#include <QString>

#include <stdexcept>

namespace lumora {

// A programming error raised by name, with a reason for the developer: misuse of an API, an
// abstract operation that a subclass forgot to replace. Never thrown for bad input or I/O.
class Exception : public std::logic_error {
public:
    // The name of the exception raised by an abstract operation.
    static inline const QString InternalInconsistency = QStringLiteral("InternalInconsistencyException");

    Exception(QString name, QString reason);

    const QString& name() const { return name_; }
    const QString& reason() const { return reason_; }

    // "You must override <operation> in a subclass", named InternalInconsistency.
    static Exception mustOverride(const QString& operation);

private:
    QString name_;
    QString reason_;
};

} // namespace lumora

#include "foundation/strings/LMObjectAdditions.h"

#include <QUrl>

#include <cxxabi.h>

#include <cstdlib>

namespace lumora {

QString urlencodedString(const QString& text)
{
    if (text.isNull()) {
        return {};
    }
    // With nothing excluded, QUrl leaves exactly the RFC 3986 unreserved characters alone.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString urlencodedString(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    if (value.typeId() == QMetaType::QString) {
        return urlencodedString(value.toString());
    }
    // QVariant's text of a number is locale-independent: 30 stays "30", 0.5 stays "0.5".
    // A value without a text of its own (a list, a map) encodes to an empty string.
    const QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : urlencodedString(text);
}

QString unqualifiedClassName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

} // namespace lumora

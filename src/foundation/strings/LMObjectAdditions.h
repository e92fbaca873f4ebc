#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <type_traits>
#include <typeinfo>

namespace lumora {

// Operations the program applies to any of its values.

// The value's text percent-encoded as UTF-8 for a URL query or a mailto: link: only ASCII
// letters, digits and "-", ".", "_", "~" stay as they are; every other byte becomes "%XX"
// with upper-case hexadecimal digits. A value that is not a string contributes its text
// (a number its decimal digits). A null string or an empty value gives a null string.
QString urlencodedString(const QString& text);
QString urlencodedString(const QVariant& value);

// A class's name as log lines and notification names spell it: demangled, without namespaces
// ("ENAPIArtistSearchRequest" for lumora::ENAPIArtistSearchRequest). Given typeid(*this), the
// name of the object's own class, also where a base class asks.
QString unqualifiedClassName(const std::type_info& type);

// True when the receiver equals one of the candidates, tested in order up to the first match;
// false for an empty list.
template <typename T>
bool isEqualToOneOf(const T& receiver, const QList<std::type_identity_t<T>>& candidates)
{
    for (const auto& candidate : candidates) {
        if (receiver == candidate) {
            return true;
        }
    }
    return false;
}

// Registers the observer for each key path in turn, with the same options and context, through
// the receiver's own single-path registration:
//     receiver.addObserver(observer, keyPath, options, context)
template <typename Receiver, typename Observer, typename Options, typename Context>
void addObserver(Receiver& receiver, Observer* observer, Options options, Context* context,
                 const QList<QString>& forKeyPaths)
{
    for (const QString& keyPath : forKeyPaths) {
        receiver.addObserver(observer, keyPath, options, context);
    }
}

// Removes the observer for each key path in turn: receiver.removeObserver(observer, keyPath).
template <typename Receiver, typename Observer>
void removeObserver(Receiver& receiver, Observer* observer, const QList<QString>& forKeyPaths)
{
    for (const QString& keyPath : forKeyPaths) {
        receiver.removeObserver(observer, keyPath);
    }
}

} // namespace lumora

#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace lumora {

// The keys of a request's result dictionary (the user info of its finished notification), and
// how "query" and "sender" are stored so that observers can tell by identity whether a reply
// answers what they asked.
//
// "query" holds the asking operation's object as a std::shared_ptr<T> inside the QVariant:
// records (an artist, say) are shared already; a text query travels as an LMSharedString made
// once by the asker, who keeps it to compare with. Two queries are the same when they are the
// same object, never merely equal: store with queryValue(), test with isQuery().
//
// "sender" holds the asking object's address only (never dereferenced, never owned); absent
// when the operation had no sender. Store with senderValue(), test with isSender().
namespace LMResultDictionary {

inline const QString StatusKey = QStringLiteral("status");
inline const QString SuccessKey = QStringLiteral("success");
inline const QString QueryKey = QStringLiteral("query");
inline const QString SenderKey = QStringLiteral("sender");
inline const QString ErrorsKey = QStringLiteral("errors");
inline const QString ResponseKey = QStringLiteral("response");

// The shared object inside a value, or null when the value holds no std::shared_ptr<T>.
template <class T>
std::shared_ptr<T> object(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<std::shared_ptr<T>>()) {
        return nullptr;
    }
    return *static_cast<const std::shared_ptr<T>*>(value.constData());
}

template <class T>
QVariant queryValue(std::shared_ptr<T> query)
{
    return QVariant::fromValue(std::move(query));
}

// True only when the dictionary's query is this very object (a null object never matches).
template <class T>
bool isQuery(const QVariantMap& result, const std::shared_ptr<T>& query)
{
    return query && object<T>(result.value(QueryKey)) == query;
}

inline QVariant senderValue(const void* sender)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(sender));
}

inline const void* sender(const QVariantMap& result)
{
    const QVariant value = result.value(SenderKey);
    if (value.metaType() != QMetaType::fromType<quintptr>()) {
        return nullptr;
    }
    return reinterpret_cast<const void*>(value.value<quintptr>());
}

inline bool isSender(const QVariantMap& result, const void* asker)
{
    return asker && sender(result) == asker;
}

} // namespace LMResultDictionary

// A text query whose identity is its address (see LMResultDictionary).
using LMSharedString = std::shared_ptr<const QString>;

inline LMSharedString makeSharedString(QString text)
{
    return std::make_shared<const QString>(std::move(text));
}

} // namespace lumora

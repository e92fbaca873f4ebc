#pragma once

#include "platform/KeyedArchiving.h"
#include "webservices/api/QLQuillet.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace lumora {

class QLObject;
using QLObjectPtr = std::shared_ptr<QLObject>;

// A model object over one decoded JSON dictionary. Converted values travel as a QLObjectPtr
// inside a QVariant (subclasses too, pointed at through their base).
//
// Archive: "attributes" alone; compactness is derived again when it is read.
class QLObject : public KeyedArchiving {
public:
    QLObject();
    explicit QLObject(QVariantMap dictionary);
    ~QLObject() override;

    // Keeps the dictionary; the object is compact exactly when its "compact" member is true.
    void assign(QVariantMap dictionary);

    const QVariantMap& attributes() const { return attributes_; }
    bool isCompact() const { return compact_; }

    QVariant objectForKey(const QString& key) const;
    // The member converted to Type; none when it is missing or null.
    template <class Type>
    QVariant objectForKey(const QString& key) const
    {
        const QVariant value = attributes_.value(key);
        if (!value.isValid() || value.isNull()) {
            return {};
        }
        return QLQuillet<Type>::forQuillet(value);
    }
    // The member's elements converted to Type, those that convert to none left out; empty when
    // the member is not an array.
    template <class Type>
    QVariantList collectionForKey(const QString& key) const
    {
        const QVariant value = attributes_.value(key);
        if (value.metaType().id() != QMetaType::QVariantList) {
            return {};
        }
        return arrayByMappingArray(value.toList(), [](const QVariant& element) { return QLQuillet<Type>::forQuillet(element); });
    }

    // A dictionary becomes a new Object over it, an array a list of them; anything else none.
    template <class Object = QLObject>
    static QVariant forQuillet(const QVariant& value)
    {
        switch (value.metaType().id()) {
        case QMetaType::QVariantMap:
            return QVariant::fromValue(QLObjectPtr(std::make_shared<Object>(value.toMap())));
        case QMetaType::QVariantList:
            return arrayByMappingArray(value.toList(), [](const QVariant& element) { return forQuillet<Object>(element); });
        default:
            return {};
        }
    }

    // The block's results for each element in order, the elements it turns into none left out.
    static QVariantList arrayByMappingArray(const QVariantList& array, const QLTransformer& block);

    // The object inside a converted value, or null.
    static QLObjectPtr fromVariant(const QVariant& value);

    QString archiveClassName() const override { return QStringLiteral("QLObject"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    QVariantMap attributes_;
    bool compact_ = false;
};

} // namespace lumora

Q_DECLARE_METATYPE(lumora::QLObjectPtr)

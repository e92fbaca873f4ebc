#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace lumora {

class KeyedArchiving;

// One value of a keyed archive: nothing (null), text, a 64-bit integer, a double, a boolean, a
// point, a size, a list of values, a dictionary of values under text keys, or an object.
//
// Lists and dictionaries are plain values: each is written where it stands. Objects have
// identity (the shared pointer's target): an object written several times is stored once and
// every later place refers to it. A conditional object is a reference only: it is kept when the
// same object is also written in full somewhere in the archive, and reads back as null otherwise.
class ArchiveValue {
public:
    enum class Type { Null, Text, Integer, Real, Boolean, Point, Size, List, Dictionary, Object, ConditionalObject };

    using List = QList<ArchiveValue>;
    using Dictionary = QMap<QString, ArchiveValue>;
    using Object = std::shared_ptr<KeyedArchiving>;

    ArchiveValue() = default; // null

    static ArchiveValue text(const QString& value);
    static ArchiveValue integer(qint64 value);
    static ArchiveValue real(double value);
    static ArchiveValue boolean(bool value);
    static ArchiveValue point(const QPointF& value);
    static ArchiveValue size(const QSizeF& value);
    static ArchiveValue list(List values);
    static ArchiveValue dictionary(Dictionary values);
    // A null pointer makes a null value.
    static ArchiveValue object(Object value);
    static ArchiveValue conditionalObject(Object value);

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isText() const { return type() == Type::Text; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isPoint() const { return type() == Type::Point; }
    bool isSize() const { return type() == Type::Size; }
    bool isList() const { return type() == Type::List; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    // Full and conditional objects alike.
    bool isObject() const { return type() == Type::Object || type() == Type::ConditionalObject; }

    // Each answers nothing when the value is of another type; toReal also takes an integer.
    std::optional<QString> toText() const;
    std::optional<qint64> toInteger() const;
    std::optional<double> toReal() const;
    std::optional<bool> toBoolean() const;
    std::optional<QPointF> toPoint() const;
    std::optional<QSizeF> toSize() const;
    // An empty list or dictionary when the value is of another type.
    List toList() const;
    Dictionary toDictionary() const;
    // The object, or null when the value holds none.
    Object toObject() const;
    // The object when it is of class T, else null.
    template <class T>
    std::shared_ptr<T> toObjectOf() const
    {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // Same type and same contents; objects compare by identity.
    friend bool operator==(const ArchiveValue& a, const ArchiveValue& b);

private:
    struct Conditional {
        Object object;
        friend bool operator==(const Conditional& a, const Conditional& b) { return a.object == b.object; }
    };
    // Lists and dictionaries sit behind shared pointers: the type nests in itself, and copies of
    // big trees stay cheap.
    using SharedList = std::shared_ptr<const List>;
    using SharedDictionary = std::shared_ptr<const Dictionary>;
    using Storage = std::variant<std::monostate, QString, qint64, double, bool, QPointF, QSizeF, SharedList,
        SharedDictionary, Object, Conditional>;

    explicit ArchiveValue(Storage storage)
        : storage_(std::move(storage))
    {
    }

    Storage storage_;
};

} // namespace lumora

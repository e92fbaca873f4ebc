#pragma once

#include "platform/ArchiveValue.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace lumora {

// Reads a keyed archive written by KeyedArchiver, making objects only of the classes the caller
// allows:
//
//   KeyedUnarchiver unarchiver;
//   unarchiver.allowClass<Favorite>(QStringLiteral("Favorite"));
//   if (!unarchiver.loadFile(path)) { ... unarchiver.errorString() ... }
//   const ArchiveValue root = unarchiver.decodeRootObject();
//   for (const QString& item : unarchiver.droppedItems()) { ... }
//
// A document that is no keyed archive at all is refused whole (load answers false). Inside a
// readable archive, what cannot be taken is dropped piece by piece and reads as null: an object
// of a class not allowed, an object whose initWithCoder answers false, a reference to no record,
// a value of a form the archive does not know. droppedItems() says what was dropped.
//
// Values are read when asked for; an object is made the first time something refers to it, and
// every later reference answers the same object.
class KeyedUnarchiver {
public:
    using Factory = std::function<ArchiveValue::Object()>;

    // Objects read inside each other's initWithCoder nest at most this deep.
    static constexpr int maximumObjectDepth = 200;

    KeyedUnarchiver();
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // Objects of the class name are made by factory (an empty object, filled by initWithCoder).
    void allowClass(const QString& className, Factory factory);
    template <class T>
    void allowClass(const QString& className)
    {
        allowClass(className, [] { return std::make_shared<T>(); });
    }

    bool load(const QByteArray& document);
    bool loadFile(const QString& path);
    QString errorString() const { return error_; }
    QStringList droppedItems() const { return dropped_; }

    // The value archived by KeyedArchiver::archivedData or archiveRootObject.
    ArchiveValue decodeRootObject();

    // Reading the object being made (inside initWithCoder) or the archive's top level.
    bool containsValueForKey(const QString& key) const;
    QStringList allKeys() const;
    ArchiveValue decodeValue(const QString& key);
    // Each answers nothing when the key is absent or holds a value of another type.
    std::optional<QString> decodeText(const QString& key);
    std::optional<qint64> decodeInteger(const QString& key);
    std::optional<double> decodeReal(const QString& key); // integers too
    std::optional<bool> decodeBool(const QString& key);
    std::optional<QPointF> decodePoint(const QString& key);
    std::optional<QSizeF> decodeSize(const QString& key);
    ArchiveValue::Object decodeObject(const QString& key);
    template <class T>
    std::shared_ptr<T> decodeObjectOf(const QString& key)
    {
        return std::dynamic_pointer_cast<T>(decodeObject(key));
    }
    // The class name of the object being made; empty at the top level.
    QString currentClassName() const;

private:
    enum class State { Unread, Reading, Done, Dropped };
    struct Slot {
        State state = State::Unread;
        ArchiveValue::Object object;
    };

    ArchiveValue valueOf(const QVariant& raw, int depth);
    ArchiveValue taggedValueOf(const QVariantMap& raw);
    ArchiveValue objectAt(qint64 identifier);
    void drop(const QString& what);
    const QVariantMap& currentFields() const;

    QHash<QString, Factory> factories_;
    QVariantMap top_;
    // Records that are no dictionary stand as empty ones (they name no class).
    std::vector<QVariantMap> records_;
    std::vector<Slot> slots_;
    // The records of the objects being made, innermost last.
    std::vector<qint64> reading_;
    QString error_;
    QStringList dropped_;
};

} // namespace lumora

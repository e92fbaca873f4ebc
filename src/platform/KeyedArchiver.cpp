/*
 * Turns a graph of values and shared objects into a flat list of records that point at one another
 * by number. encodeValue stores a value in the dictionary current_ points at, and collectObjects
 * queues the objects found in it. encodedData first works through that queue, moving current_ from
 * record to record, and only then converts everything to property-list values, because references
 * can be resolved only once the identifiers are given out. An identifier is the index of its
 * record in records_, so records are added at the end and never removed or reordered.
 */
#include "platform/KeyedArchiver.h"

#include "platform/KeyedArchiveFormat.h"
#include "platform/KeyedArchiving.h"
#include "platform/PropertyListWriter.h"

#include <QSaveFile>

namespace lumora {

KeyedArchiver::KeyedArchiver() = default;
KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedData(const ArchiveValue& root)
{
    KeyedArchiver archiver;
    archiver.encodeValue(keyedarchive::rootKey, root);
    return archiver.encodedData();
}

// The archive is built in memory before the file is opened, so encoding never runs with a
// half-written file. Each early return destroys the QSaveFile without a successful commit, which
// leaves an earlier file as it was. error may be null and is left alone on success.
bool KeyedArchiver::archiveRootObject(const ArchiveValue& root, const QString& path, QString* error)
{
    const QByteArray bytes = archivedData(root);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error) {
            *error = file.errorString();
        }
        // The reason is read first, since cancelWriting sets an error text of its own.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

void KeyedArchiver::encodeValue(const QString& key, const ArchiveValue& value)
{
    if (value.isNull()) {
        // Encoding null under a key used before takes the earlier value away.
        current_->remove(key);
        return;
    }
    current_->insert(key, value);
    collectObjects(value);
}

void KeyedArchiver::encodeText(const QString& key, const QString& value)
{
    encodeValue(key, ArchiveValue::text(value));
}

void KeyedArchiver::encodeInteger(const QString& key, qint64 value)
{
    encodeValue(key, ArchiveValue::integer(value));
}

void KeyedArchiver::encodeReal(const QString& key, double value)
{
    encodeValue(key, ArchiveValue::real(value));
}

void KeyedArchiver::encodeBool(const QString& key, bool value)
{
    encodeValue(key, ArchiveValue::boolean(value));
}

void KeyedArchiver::encodePoint(const QString& key, const QPointF& value)
{
    encodeValue(key, ArchiveValue::point(value));
}

void KeyedArchiver::encodeSize(const QString& key, const QSizeF& value)
{
    encodeValue(key, ArchiveValue::size(value));
}

void KeyedArchiver::encodeObject(const QString& key, const ArchiveValue::Object& object)
{
    encodeValue(key, ArchiveValue::object(object));
}

void KeyedArchiver::encodeConditionalObject(const QString& key, const ArchiveValue::Object& object)
{
    encodeValue(key, ArchiveValue::conditionalObject(object));
}

// Gives every object written in full its identifier, in the order they are met; their own values
// are written later, one object after the other, so that long chains of objects need no deep
// recursion.
void KeyedArchiver::collectObjects(const ArchiveValue& value)
{
    switch (value.type()) {
    case ArchiveValue::Type::Object: {
        ArchiveValue::Object object = value.toObject();
        // The next free index serves as the identifier: the first object gets 0, the second 1.
        // When object 0 is met again, emplace inserts nothing and no second record is made. The
        // record shares ownership of the object, so the address used as the map's key cannot pass
        // to another object meanwhile.
        if (identifiers_.emplace(object.get(), qint64(records_.size())).second) {
            records_.push_back(Record{std::move(object), {}, false});
        }
        return;
    }
    case ArchiveValue::Type::List:
        for (const ArchiveValue& item : value.toList()) {
            collectObjects(item);
        }
        return;
    case ArchiveValue::Type::Dictionary: {
        const ArchiveValue::Dictionary entries = value.toDictionary();
        for (const ArchiveValue& item : entries) {
            collectObjects(item);
        }
        return;
    }
    // Plain values hold no objects. A conditional object also ends here without an identifier, so
    // it alone never causes a record.
    default:
        return;
    }
}

void KeyedArchiver::encodePendingObjects()
{
    ArchiveValue::Dictionary* const outer = current_;
    // The size is read anew on each pass because encodeWithCoder may add records: if A refers to
    // B, the list grows from 1 to 2 while A is written, and the loop goes on to B.
    for (std::size_t index = 0; index < records_.size(); ++index) {
        Record& record = records_[index];
        if (record.encoded) {
            continue;
        }
        record.encoded = true;
        current_ = &record.values;
        record.object->encodeWithCoder(*this);
    }
    current_ = outer;
}

QVariant KeyedArchiver::propertyListOf(const ArchiveValue& value) const
{
    using keyedarchive::tagged;
    switch (value.type()) {
    case ArchiveValue::Type::Null:
        return tagged(keyedarchive::nullTag, true);
    case ArchiveValue::Type::Text:
        return *value.toText();
    case ArchiveValue::Type::Integer:
        return *value.toInteger();
    case ArchiveValue::Type::Real:
        return *value.toReal();
    case ArchiveValue::Type::Boolean:
        return *value.toBoolean();
    case ArchiveValue::Type::Point: {
        const QPointF point = *value.toPoint();
        return tagged(keyedarchive::pointTag, QVariantList{point.x(), point.y()});
    }
    case ArchiveValue::Type::Size: {
        const QSizeF size = *value.toSize();
        return tagged(keyedarchive::sizeTag, QVariantList{size.width(), size.height()});
    }
    case ArchiveValue::Type::List: {
        QVariantList items;
        const ArchiveValue::List values = value.toList();
        items.reserve(values.size());
        for (const ArchiveValue& item : values) {
            items.append(propertyListOf(item));
        }
        return items;
    }
    case ArchiveValue::Type::Dictionary:
        return propertyListOf(value.toDictionary());
    case ArchiveValue::Type::Object:
    case ArchiveValue::Type::ConditionalObject: {
        const auto found = identifiers_.find(value.toObject().get());
        if (found == identifiers_.end()) {
            // A conditional object that nothing wrote in full.
            return tagged(keyedarchive::nullTag, true);
        }
        return tagged(keyedarchive::referenceTag, found->second);
    }
    }
    return tagged(keyedarchive::nullTag, true);
}

QVariant KeyedArchiver::propertyListOf(const ArchiveValue::Dictionary& values) const
{
    QVariantMap entries;
    for (auto entry = values.cbegin(); entry != values.cend(); ++entry) {
        // Escaping keeps a caller's key from being taken for a tag: "$ref" goes out as "$$ref".
        entries.insert(keyedarchive::escapedKey(entry.key()), propertyListOf(entry.value()));
    }
    return entries;
}

QByteArray KeyedArchiver::encodedData()
{
    encodePendingObjects();
    QVariantList objects;
    objects.reserve(qsizetype(records_.size()));
    for (const Record& record : records_) {
        QVariantMap fields = propertyListOf(record.values).toMap();
        // Added after the conversion so that this key stays unescaped; a caller's own "$class" is
        // "$$class" by then and cannot clash.
        fields.insert(keyedarchive::classKey, record.object->archiveClassName());
        objects.append(fields);
    }
    QVariantMap document;
    document.insert(keyedarchive::archiverKey, keyedarchive::archiverName);
    document.insert(keyedarchive::versionKey, qint64(formatVersion));
    document.insert(keyedarchive::topKey, propertyListOf(top_));
    document.insert(keyedarchive::objectsKey, objects);
    return PropertyListWriter::write(document);
}

} // namespace lumora

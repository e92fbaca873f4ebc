/*
 * Checks the outer frame of a keyed archive and then reads its values on demand. load keeps the
 * raw records with one Slot beside each, and no object is made until a decode call meets a
 * reference. decodeValue finds the key in currentFields and valueOf converts it; a reference leads
 * through taggedValueOf to objectAt, whose initWithCoder call comes back to the decode methods.
 * The stack reading_ holds this recursion together, as its last entry decides which record they
 * read. Trouble inside a readable archive is noted in dropped_, while error_ tells why a load
 * failed.
 */
#include "platform/KeyedUnarchiver.h"

#include "platform/KeyedArchiveFormat.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedArchiving.h"
#include "platform/PropertyListReader.h"

#include <QFile>

namespace lumora {

namespace {

std::optional<double> numberOf(const QVariant& raw)
{
    if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::LongLong) {
        return raw.toDouble();
    }
    return std::nullopt;
}

// Takes exactly two numbers: [3, 4.5] gives 3.0 and 4.5, while [3] or [3, "4"] gives nothing.
std::optional<std::pair<double, double>> pairOf(const QVariant& raw)
{
    if (raw.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    const QVariantList items = raw.toList();
    if (items.size() != 2) {
        return std::nullopt;
    }
    const std::optional<double> first = numberOf(items[0]);
    const std::optional<double> second = numberOf(items[1]);
    if (!first || !second) {
        return std::nullopt;
    }
    return std::make_pair(*first, *second);
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver() = default;
KeyedUnarchiver::~KeyedUnarchiver() = default;

// A second call for the same name replaces the earlier factory. load leaves the factories in
// place, so one setup serves several archives.
void KeyedUnarchiver::allowClass(const QString& className, Factory factory)
{
    factories_.insert(className, std::move(factory));
}

// Everything old is cleared before the first check, so a refused document leaves an empty top
// level and not the previous archive's. Do not call this from initWithCoder: objectAt is still
// using slots_ and reading_ then.
bool KeyedUnarchiver::load(const QByteArray& document)
{
    top_.clear();
    records_.clear();
    slots_.clear();
    reading_.clear();
    dropped_.clear();
    error_.clear();

    PropertyListReader reader;
    const std::optional<QVariant> plist = reader.read(document);
    if (!plist) {
        error_ = reader.errorString();
        return false;
    }
    if (plist->typeId() != QMetaType::QVariantMap) {
        error_ = QStringLiteral("the property list is not a keyed archive");
        return false;
    }
    const QVariantMap archive = plist->toMap();
    if (archive.value(keyedarchive::archiverKey).toString() != keyedarchive::archiverName) {
        error_ = QStringLiteral("the property list is not a keyed archive");
        return false;
    }
    const QVariant version = archive.value(keyedarchive::versionKey);
    // With formatVersion at 1 only version 1 passes: 0 is refused here and 2 by the next check.
    if (version.typeId() != QMetaType::LongLong || version.toLongLong() < 1) {
        error_ = QStringLiteral("the keyed archive has no valid version");
        return false;
    }
    if (version.toLongLong() > KeyedArchiver::formatVersion) {
        error_ = QStringLiteral("the keyed archive was written by a newer version (%1)").arg(version.toLongLong());
        return false;
    }
    const QVariant top = archive.value(keyedarchive::topKey);
    const QVariant objects = archive.value(keyedarchive::objectsKey);
    if (top.typeId() != QMetaType::QVariantMap || objects.typeId() != QMetaType::QVariantList) {
        error_ = QStringLiteral("the keyed archive lacks its top level or its objects");
        return false;
    }
    top_ = top.toMap();
    const QVariantList records = objects.toList();
    records_.reserve(std::size_t(records.size()));
    for (const QVariant& record : records) {
        records_.push_back(record.toMap());
    }
    // One slot for each record, so an identifier indexes both lists.
    slots_.assign(records_.size(), Slot{});
    return true;
}

bool KeyedUnarchiver::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load(QByteArray()); // forget an earlier archive
        // Stored after load, which clears error_ at its start.
        error_ = file.errorString();
        return false;
    }
    return load(file.readAll());
}

ArchiveValue KeyedUnarchiver::decodeRootObject()
{
    return decodeValue(keyedarchive::rootKey);
}

// The returned reference outlasts nested reads: they change reading_, while top_ and records_
// change only in load.
const QVariantMap& KeyedUnarchiver::currentFields() const
{
    if (reading_.empty()) {
        return top_;
    }
    return records_[std::size_t(reading_.back())];
}

bool KeyedUnarchiver::containsValueForKey(const QString& key) const
{
    return currentFields().contains(keyedarchive::escapedKey(key));
}

QStringList KeyedUnarchiver::allKeys() const
{
    QStringList keys;
    const QVariantMap& fields = currentFields();
    for (auto entry = fields.cbegin(); entry != fields.cend(); ++entry) {
        if (!keyedarchive::isReservedKey(entry.key())) {
            keys.append(keyedarchive::unescapedKey(entry.key()));
        }
    }
    return keys;
}

QString KeyedUnarchiver::currentClassName() const
{
    return reading_.empty() ? QString() : currentFields().value(keyedarchive::classKey).toString();
}

// An absent key and a stored null both answer null; containsValueForKey tells them apart. Asking
// again converts the value again, but its references still lead to the same objects.
ArchiveValue KeyedUnarchiver::decodeValue(const QString& key)
{
    const QVariantMap& fields = currentFields();
    const auto found = fields.constFind(keyedarchive::escapedKey(key));
    if (found == fields.cend()) {
        return {};
    }
    // A copy: reading the value may make objects, whose records sit in the same list.
    const QVariant raw = found.value();
    // Depth counts lists and dictionaries within this one value. It starts at 0 for each decode
    // call, and nesting through objects is limited separately in objectAt.
    return valueOf(raw, 0);
}

// Like the typed calls below, this converts the value before looking at its type, so a key that
// holds a reference gets its object made even if the answer is nothing.
std::optional<QString> KeyedUnarchiver::decodeText(const QString& key)
{
    return decodeValue(key).toText();
}

std::optional<qint64> KeyedUnarchiver::decodeInteger(const QString& key)
{
    return decodeValue(key).toInteger();
}

std::optional<double> KeyedUnarchiver::decodeReal(const QString& key)
{
    return decodeValue(key).toReal();
}

std::optional<bool> KeyedUnarchiver::decodeBool(const QString& key)
{
    return decodeValue(key).toBoolean();
}

std::optional<QPointF> KeyedUnarchiver::decodePoint(const QString& key)
{
    return decodeValue(key).toPoint();
}

std::optional<QSizeF> KeyedUnarchiver::decodeSize(const QString& key)
{
    return decodeValue(key).toSize();
}

ArchiveValue::Object KeyedUnarchiver::decodeObject(const QString& key)
{
    return decodeValue(key).toObject();
}

// The note names the class being read when it is made, for example "object 3, which names no class
// (in a Favorite)"; at the top level the addition is left out.
void KeyedUnarchiver::drop(const QString& what)
{
    const QString className = currentClassName();
    dropped_.append(className.isEmpty() ? what : QStringLiteral("%1 (in a %2)").arg(what, className));
}

ArchiveValue KeyedUnarchiver::valueOf(const QVariant& raw, int depth)
{
    if (depth > PropertyListReader::maximumDepth) {
        drop(QStringLiteral("values nested too deep"));
        return {};
    }
    switch (raw.typeId()) {
    case QMetaType::QString:
        return ArchiveValue::text(raw.toString());
    case QMetaType::LongLong:
        return ArchiveValue::integer(raw.toLongLong());
    case QMetaType::Double:
        return ArchiveValue::real(raw.toDouble());
    case QMetaType::Bool:
        return ArchiveValue::boolean(raw.toBool());
    case QMetaType::QVariantList: {
        const QVariantList items = raw.toList();
        ArchiveValue::List values;
        values.reserve(items.size());
        for (const QVariant& item : items) {
            values.append(valueOf(item, depth + 1));
        }
        return ArchiveValue::list(std::move(values));
    }
    case QMetaType::QVariantMap: {
        const QVariantMap entries = raw.toMap();
        // The archiver escapes callers' keys, so a reserved key marks a tagged value. The whole
        // map is searched before any entry is converted, so no objects are made for a map that is
        // then refused.
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            if (keyedarchive::isReservedKey(entry.key())) {
                return taggedValueOf(entries);
            }
        }
        ArchiveValue::Dictionary values;
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            values.insert(keyedarchive::unescapedKey(entry.key()), valueOf(entry.value(), depth + 1));
        }
        return ArchiveValue::dictionary(std::move(values));
    }
    default:
        drop(QStringLiteral("a value of type %1").arg(QString::fromLatin1(raw.typeName())));
        return {};
    }
}

ArchiveValue KeyedUnarchiver::taggedValueOf(const QVariantMap& raw)
{
    // A tagged value has a single entry. A known tag with unfit content, such as {"$point": [1]},
    // falls through to the note at the end, as does a map with a second key.
    if (raw.size() == 1) {
        const QString tag = raw.firstKey();
        const QVariant content = raw.first();
        if (tag == keyedarchive::nullTag) {
            return {};
        }
        if (tag == keyedarchive::referenceTag && content.typeId() == QMetaType::LongLong) {
            return objectAt(content.toLongLong());
        }
        if (tag == keyedarchive::pointTag) {
            if (const auto pair = pairOf(content)) {
                return ArchiveValue::point(QPointF(pair->first, pair->second));
            }
        }
        if (tag == keyedarchive::sizeTag) {
            if (const auto pair = pairOf(content)) {
                return ArchiveValue::size(QSizeF(pair->first, pair->second));
            }
        }
    }
    drop(QStringLiteral("a value of unknown form (%1)").arg(raw.keys().join(QStringLiteral(", ")).left(80)));
    return {};
}

ArchiveValue KeyedUnarchiver::objectAt(qint64 identifier)
{
    if (identifier < 0 || identifier >= qint64(slots_.size())) {
        drop(QStringLiteral("a reference to object %1, which the archive does not hold").arg(identifier));
        return {};
    }
    Slot& slot = slots_[std::size_t(identifier)];
    switch (slot.state) {
    case State::Done:
    case State::Reading: // a cycle: the object is being filled further up
        return ArchiveValue::object(slot.object);
    case State::Dropped:
        // The note was made when the object was dropped, so ten references to it still give one
        // note.
        return {};
    case State::Unread:
        break;
    }

    const QString className = records_[std::size_t(identifier)].value(keyedarchive::classKey).toString();
    const auto factory = factories_.constFind(className);
    if (className.isEmpty()) {
        slot.state = State::Dropped;
        drop(QStringLiteral("object %1, which names no class").arg(identifier));
        return {};
    }
    if (factory == factories_.cend()) {
        slot.state = State::Dropped;
        drop(QStringLiteral("object %1 of class \"%2\", which is not accepted here").arg(identifier).arg(className.left(80)));
        return {};
    }
    // In a chain where each object refers to the next, objects 0 to 199 fill reading_ with 200
    // entries, and the reference to object 200 then reads as null.
    if (reading_.size() >= std::size_t(maximumObjectDepth)) {
        // Left unread, not dropped: a shallower path may still reach it.
        drop(QStringLiteral("object %1, nested too deep").arg(identifier));
        return {};
    }
    ArchiveValue::Object object = (*factory)();
    if (!object) {
        slot.state = State::Dropped;
        drop(QStringLiteral("object %1 of class \"%2\", which could not be made").arg(identifier).arg(className));
        return {};
    }
    // State and object are set before initWithCoder so that a cycle ends. If object 0 refers to 1
    // and 1 back to 0, the inner reference gets object 0 while it is still being filled, so
    // initWithCoder must not count on the values of objects it decodes.
    slot.state = State::Reading;
    slot.object = object;
    reading_.push_back(identifier);
    const bool accepted = object->initWithCoder(*this);
    // Popped before the note below, which therefore names the class that holds the reference and
    // not the refused object's own.
    reading_.pop_back();
    // slots_ does not grow while reading, so the reference is still good.
    if (!accepted) {
        slot.state = State::Dropped;
        slot.object.reset();
        drop(QStringLiteral("object %1 of class \"%2\", which refused its values").arg(identifier).arg(className));
        return {};
    }
    // The slot keeps its share of the object, so later references find it until the next load.
    slot.state = State::Done;
    return ArchiveValue::object(std::move(object));
}

} // namespace lumora

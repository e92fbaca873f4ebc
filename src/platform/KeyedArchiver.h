#pragma once

#include "platform/ArchiveValue.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <unordered_map>

namespace lumora {

// Writes a keyed archive: an XML property list of objects by class name with keyed values.
//
//   KeyedArchiver::archiveRootObject(ArchiveValue::dictionary({{"favorites", list}}), path);
//
// Objects (KeyedArchiving) write their values in encodeWithCoder with the encode calls below;
// each object is written once, however often it is referred to, and every other place refers to
// it by its identifier. Values a caller encodes outside of encodeWithCoder go to the archive's
// top level; archiveRootObject and archivedData put the root under the key "root", which is
// where KeyedUnarchiver::decodeRootObject looks.
//
// The file: a property list whose dictionary holds "$archiver" ("LumoraKeyedArchive"),
// "$version" (1), "$top" (the top-level keys) and "$objects" (the objects' records in identifier
// order, each a dictionary of "$class" and its keys). A value is written as the property-list
// value of the same kind, except: a reference {"$ref": identifier}, a point {"$point": [x, y]},
// a size {"$size": [width, height]}, a null in a list or dictionary {"$null": true}. Keys that
// begin with "$" are written with one more "$" in front.
class KeyedArchiver {
public:
    static constexpr int formatVersion = 1;

    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // The archive of root, whole.
    static QByteArray archivedData(const ArchiveValue& root);
    // Writes the archive of root to path through a temporary file that replaces it at the end:
    // the file holds either its earlier contents or the whole new archive, never a part of it.
    // The folder must exist. False, with the reason in error, when the file cannot be written.
    static bool archiveRootObject(const ArchiveValue& root, const QString& path, QString* error = nullptr);

    // Encoding into the object being written (inside encodeWithCoder) or into the top level.
    // A null value is not written: the key reads back as absent.
    void encodeValue(const QString& key, const ArchiveValue& value);
    void encodeText(const QString& key, const QString& value);
    void encodeInteger(const QString& key, qint64 value);
    void encodeReal(const QString& key, double value);
    void encodeBool(const QString& key, bool value);
    void encodePoint(const QString& key, const QPointF& value);
    void encodeSize(const QString& key, const QSizeF& value);
    void encodeObject(const QString& key, const ArchiveValue::Object& object);
    // Kept only when the same object is written in full elsewhere in the archive.
    void encodeConditionalObject(const QString& key, const ArchiveValue::Object& object);

    // Writes every object reached so far and answers the archive. Encoding may go on afterwards;
    // a later call answers the grown archive.
    QByteArray encodedData();

private:
    struct Record {
        ArchiveValue::Object object;
        ArchiveValue::Dictionary values;
        bool encoded = false;
    };

    void collectObjects(const ArchiveValue& value);
    void encodePendingObjects();
    QVariant propertyListOf(const ArchiveValue& value) const;
    QVariant propertyListOf(const ArchiveValue::Dictionary& values) const;

    ArchiveValue::Dictionary top_;
    ArchiveValue::Dictionary* current_ = &top_;
    // A deque keeps the records in place while encodeWithCoder adds more of them.
    std::deque<Record> records_;
    std::unordered_map<const KeyedArchiving*, qint64> identifiers_;
};

} // namespace lumora

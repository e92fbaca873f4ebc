#include "platform/KeyedArchiver.h"
#include "platform/KeyedArchiving.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyListReader.h"
#include "platform/PropertyListWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumora::ArchiveValue;
using lumora::KeyedArchiver;
using lumora::KeyedArchiving;
using lumora::KeyedUnarchiver;

namespace {

// A small object graph: named nodes with a list of neighbours (written in full), a parent
// (written conditionally) and a position.
class Node : public KeyedArchiving {
public:
    QString name;
    QPointF position;
    QList<std::shared_ptr<Node>> neighbours;
    std::shared_ptr<Node> parent;
    bool refuse = false; // read back: refuse every record named "refused"

    static std::shared_ptr<Node> make(const QString& name)
    {
        auto node = std::make_shared<Node>();
        node->name = name;
        return node;
    }

    QString archiveClassName() const override { return QStringLiteral("Node"); }

    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        coder.encodeText(QStringLiteral("name"), name);
        coder.encodePoint(QStringLiteral("position"), position);
        ArchiveValue::List list;
        for (const auto& neighbour : neighbours) {
            list.append(ArchiveValue::object(neighbour));
        }
        coder.encodeValue(QStringLiteral("neighbours"), ArchiveValue::list(list));
        coder.encodeConditionalObject(QStringLiteral("parent"), parent);
    }

    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        name = coder.decodeText(QStringLiteral("name")).value_or(QString());
        if (name == u"refused") {
            return false;
        }
        position = coder.decodePoint(QStringLiteral("position")).value_or(QPointF());
        for (const ArchiveValue& item : coder.decodeValue(QStringLiteral("neighbours")).toList()) {
            neighbours.append(item.toObjectOf<Node>());
        }
        parent = coder.decodeObjectOf<Node>(QStringLiteral("parent"));
        return true;
    }
};

class Other : public KeyedArchiving {
public:
    QString archiveClassName() const override { return QStringLiteral("Other"); }
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeInteger(QStringLiteral("n"), 1); }
    bool initWithCoder(KeyedUnarchiver&) override { return true; }
};

std::unique_ptr<KeyedUnarchiver> unarchiverFor(const QByteArray& data)
{
    auto unarchiver = std::make_unique<KeyedUnarchiver>();
    unarchiver->allowClass<Node>(QStringLiteral("Node"));
    EXPECT_TRUE(unarchiver->load(data)) << unarchiver->errorString().toStdString();
    return unarchiver;
}

QVariantMap rawArchive(const QByteArray& data)
{
    return lumora::PropertyListReader().read(data).value_or(QVariant()).toMap();
}

} // namespace

TEST(KeyedArchive, ValuesOfEveryKindReadBack)
{
    const ArchiveValue root = ArchiveValue::dictionary({
        {QStringLiteral("text"), ArchiveValue::text(QStringLiteral("Guns N' Roses"))},
        {QStringLiteral("integer"), ArchiveValue::integer(-9007199254740993LL)},
        {QStringLiteral("real"), ArchiveValue::real(0.25)},
        {QStringLiteral("yes"), ArchiveValue::boolean(true)},
        {QStringLiteral("point"), ArchiveValue::point(QPointF(-1.5, 2e10))},
        {QStringLiteral("size"), ArchiveValue::size(QSizeF(70, 0.5))},
        {QStringLiteral("list"), ArchiveValue::list({ArchiveValue::text(QStringLiteral("a")), ArchiveValue(), ArchiveValue::integer(3)})},
        {QStringLiteral("$dollar key"), ArchiveValue::dictionary({{QStringLiteral("$$"), ArchiveValue::boolean(false)}})},
        {QStringLiteral("empty"), ArchiveValue::dictionary({})},
    });
    KeyedUnarchiver unarchiver;
    ASSERT_TRUE(unarchiver.load(KeyedArchiver::archivedData(root))) << unarchiver.errorString().toStdString();
    EXPECT_EQ(unarchiver.decodeRootObject(), root);
    EXPECT_TRUE(unarchiver.droppedItems().isEmpty()) << unarchiver.droppedItems().join(u'\n').toStdString();

    // The typed readers answer only their own type.
    KeyedArchiver archiver;
    archiver.encodeInteger(QStringLiteral("n"), 7);
    archiver.encodeText(QStringLiteral("t"), QStringLiteral("7"));
    ASSERT_TRUE(unarchiver.load(archiver.encodedData()));
    EXPECT_EQ(unarchiver.decodeInteger(QStringLiteral("n")), 7);
    EXPECT_EQ(unarchiver.decodeReal(QStringLiteral("n")), 7.0);
    EXPECT_FALSE(unarchiver.decodeText(QStringLiteral("n")).has_value());
    EXPECT_FALSE(unarchiver.decodeInteger(QStringLiteral("t")).has_value());
    EXPECT_FALSE(unarchiver.decodeBool(QStringLiteral("absent")).has_value());
    EXPECT_EQ(unarchiver.allKeys(), (QStringList{QStringLiteral("n"), QStringLiteral("t")}));
}

TEST(KeyedArchive, ObjectsAreWrittenOnceAndComeBackWithTheirIdentity)
{
    auto a = Node::make(QStringLiteral("a"));
    auto b = Node::make(QStringLiteral("b"));
    a->position = QPointF(3, 4);
    a->neighbours = {b, b};
    b->neighbours = {a}; // a cycle through full references
    b->parent = a;
    const ArchiveValue root = ArchiveValue::list({ArchiveValue::object(a), ArchiveValue::object(b), ArchiveValue::object(a)});
    const QByteArray data = KeyedArchiver::archivedData(root);

    EXPECT_EQ(rawArchive(data).value(QStringLiteral("$objects")).toList().size(), 2);

    auto unarchiver = unarchiverFor(data);
    const ArchiveValue::List list = unarchiver->decodeRootObject().toList();
    ASSERT_EQ(list.size(), 3);
    const auto a2 = list[0].toObjectOf<Node>();
    const auto b2 = list[1].toObjectOf<Node>();
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(list[2].toObject(), a2);
    EXPECT_EQ(a2->name, QStringLiteral("a"));
    EXPECT_EQ(a2->position, QPointF(3, 4));
    EXPECT_EQ(a2->neighbours, (QList<std::shared_ptr<Node>>{b2, b2}));
    EXPECT_EQ(b2->neighbours, (QList<std::shared_ptr<Node>>{a2}));
    EXPECT_EQ(b2->parent, a2);
    // The cycle holds the two objects; break it so that they go.
    a2->neighbours.clear();
    a->neighbours.clear();
}

TEST(KeyedArchive, ConditionalObjectsStayOnlyWhereTheObjectIsAlsoWrittenInFull)
{
    auto parent = Node::make(QStringLiteral("parent"));
    auto child = Node::make(QStringLiteral("child"));
    child->parent = parent;

    // The parent written nowhere in full: the child's reference reads back as null, and the
    // parent leaves no record behind.
    {
        const QByteArray data = KeyedArchiver::archivedData(ArchiveValue::object(child));
        EXPECT_EQ(rawArchive(data).value(QStringLiteral("$objects")).toList().size(), 1);
        auto unarchiver = unarchiverFor(data);
        const auto read = unarchiver->decodeRootObject().toObjectOf<Node>();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->parent, nullptr);
    }
    // Written in full after the conditional reference, or before it: the same object either way.
    for (const bool parentFirst : {false, true}) {
        ArchiveValue::List items{ArchiveValue::object(child)};
        items.insert(parentFirst ? 0 : 1, ArchiveValue::object(parent));
        auto unarchiver = unarchiverFor(KeyedArchiver::archivedData(ArchiveValue::list(items)));
        const ArchiveValue::List list = unarchiver->decodeRootObject().toList();
        ASSERT_EQ(list.size(), 2);
        const auto readParent = list[parentFirst ? 0 : 1].toObjectOf<Node>();
        const auto readChild = list[parentFirst ? 1 : 0].toObjectOf<Node>();
        ASSERT_TRUE(readParent && readChild);
        EXPECT_EQ(readChild->parent, readParent) << "parent first: " << parentFirst;
    }
}

TEST(KeyedArchive, OnlyAllowedClassesAreMadeTheRestIsDroppedAndNamed)
{
    auto refused = Node::make(QStringLiteral("refused"));
    auto kept = Node::make(QStringLiteral("kept"));
    const ArchiveValue root = ArchiveValue::list({ArchiveValue::object(std::make_shared<Other>()),
        ArchiveValue::object(kept), ArchiveValue::object(refused), ArchiveValue::object(refused)});
    auto unarchiver = unarchiverFor(KeyedArchiver::archivedData(root));
    const ArchiveValue::List list = unarchiver->decodeRootObject().toList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_TRUE(list[0].isNull());
    EXPECT_EQ(list[1].toObjectOf<Node>()->name, QStringLiteral("kept"));
    EXPECT_TRUE(list[2].isNull());
    EXPECT_TRUE(list[3].isNull());
    const QStringList dropped = unarchiver->droppedItems();
    ASSERT_EQ(dropped.size(), 2) << dropped.join(u'\n').toStdString();
    EXPECT_TRUE(dropped[0].contains(QStringLiteral("\"Other\""))) << dropped[0].toStdString();
    EXPECT_TRUE(dropped[1].contains(QStringLiteral("refused its values"))) << dropped[1].toStdString();
}

TEST(KeyedArchive, BrokenPiecesOfAReadableArchiveReadAsNull)
{
    // Hand-made archives, as another program or a damaged disk may leave them.
    auto archive = [](const QVariant& root, const QVariantList& objects) {
        return lumora::PropertyListWriter::write(QVariantMap{
            {QStringLiteral("$archiver"), QStringLiteral("LumoraKeyedArchive")},
            {QStringLiteral("$version"), qint64(1)},
            {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), root}}},
            {QStringLiteral("$objects"), objects},
        });
    };
    auto ref = [](qint64 id) { return QVariantMap{{QStringLiteral("$ref"), id}}; };
    const QVariantMap goodNode{{QStringLiteral("$class"), QStringLiteral("Node")}, {QStringLiteral("name"), QStringLiteral("ok")}};
    const struct {
        const char* what;
        QVariant item;
        QVariantList objects;
        const char* dropped;
    } cases[] = {
        {"reference beyond the objects", ref(5), {goodNode}, "does not hold"},
        {"negative reference", ref(-1), {goodNode}, "does not hold"},
        {"record without class", ref(0), {QVariantMap{{QStringLiteral("name"), QStringLiteral("x")}}}, "names no class"},
        {"record that is no dictionary", ref(0), {QStringLiteral("Node")}, "names no class"},
        {"unknown tag", QVariantMap{{QStringLiteral("$weird"), 1}}, {}, "unknown form"},
        {"point of three numbers", QVariantMap{{QStringLiteral("$point"), QVariantList{1, 2, 3}}}, {}, "unknown form"},
        {"size of text", QVariantMap{{QStringLiteral("$size"), QVariantList{QStringLiteral("w"), 2}}}, {}, "unknown form"},
        {"date", QDateTime::currentDateTimeUtc(), {}, "type QDateTime"},
    };
    for (const auto& c : cases) {
        auto unarchiver = unarchiverFor(archive(QVariantList{c.item, ref(qint64(c.objects.size()) - 1)}, c.objects));
        const ArchiveValue::List list = unarchiver->decodeRootObject().toList();
        ASSERT_EQ(list.size(), 2) << c.what;
        EXPECT_TRUE(list[0].isNull()) << c.what;
        ASSERT_FALSE(unarchiver->droppedItems().isEmpty()) << c.what;
        EXPECT_TRUE(unarchiver->droppedItems().first().contains(QLatin1String(c.dropped)))
            << c.what << ": " << unarchiver->droppedItems().first().toStdString();
    }

    // A nested object refers to a record of a class not allowed: the name says where it was.
    auto unarchiver = unarchiverFor(archive(ref(0),
        {QVariantMap{{QStringLiteral("$class"), QStringLiteral("Node")}, {QStringLiteral("parent"), ref(1)}},
            QVariantMap{{QStringLiteral("$class"), QStringLiteral("Shell")}}}));
    const auto node = unarchiver->decodeRootObject().toObjectOf<Node>();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->parent, nullptr);
    ASSERT_EQ(unarchiver->droppedItems().size(), 1);
    EXPECT_TRUE(unarchiver->droppedItems().first().contains(QStringLiteral("(in a Node)")));
}

TEST(KeyedArchive, DocumentsThatAreNoKeyedArchiveAreRefusedWhole)
{
    auto document = [](const QVariantMap& changes) {
        QVariantMap archive{
            {QStringLiteral("$archiver"), QStringLiteral("LumoraKeyedArchive")},
            {QStringLiteral("$version"), qint64(1)},
            {QStringLiteral("$top"), QVariantMap{}},
            {QStringLiteral("$objects"), QVariantList{}},
        };
        for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
            if (change.value().isValid()) {
                archive.insert(change.key(), change.value());
            } else {
                archive.remove(change.key());
            }
        }
        return lumora::PropertyListWriter::write(archive);
    };
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"not a property list", "<html/>"},
        {"a plain property list", lumora::PropertyListWriter::write(QVariantList{1, 2})},
        {"another archiver", document({{QStringLiteral("$archiver"), QStringLiteral("Other")}})},
        {"no version", document({{QStringLiteral("$version"), QVariant()}})},
        {"a newer version", document({{QStringLiteral("$version"), qint64(KeyedArchiver::formatVersion + 1)}})},
        {"objects that are no list", document({{QStringLiteral("$objects"), QStringLiteral("x")}})},
        {"no top level", document({{QStringLiteral("$top"), QVariant()}})},
    };
    for (const auto& c : cases) {
        KeyedUnarchiver unarchiver;
        EXPECT_FALSE(unarchiver.load(c.data)) << c.what;
        EXPECT_FALSE(unarchiver.errorString().isEmpty()) << c.what;
        EXPECT_TRUE(unarchiver.decodeRootObject().isNull()) << c.what;
    }
}

TEST(KeyedArchive, LongChainsNeitherExhaustTheStackWritingNorReading)
{
    // Each node holds the next in full: writing goes object after object; reading nests, and
    // stops at the depth limit instead of running out of stack.
    auto first = Node::make(QStringLiteral("0"));
    auto node = first;
    for (int i = 1; i < 5000; ++i) {
        auto next = Node::make(QString::number(i));
        node->neighbours = {next};
        node = next;
    }
    const QByteArray data = KeyedArchiver::archivedData(ArchiveValue::object(first));
    EXPECT_EQ(rawArchive(data).value(QStringLiteral("$objects")).toList().size(), 5000);

    auto unarchiver = unarchiverFor(data);
    auto read = unarchiver->decodeRootObject().toObjectOf<Node>();
    int objectsRead = 0;
    for (auto n = read; n; n = n->neighbours.isEmpty() ? nullptr : n->neighbours.first()) {
        ++objectsRead;
    }
    EXPECT_EQ(objectsRead, KeyedUnarchiver::maximumObjectDepth);
    ASSERT_EQ(unarchiver->droppedItems().size(), 1);
    EXPECT_TRUE(unarchiver->droppedItems().first().contains(QStringLiteral("nested too deep")));

    // Take the chains down link by link; a recursive release would be as deep as they are long.
    for (auto* chain : {&first, &read}) {
        while (*chain && !(*chain)->neighbours.isEmpty()) {
            auto next = (*chain)->neighbours.first();
            (*chain)->neighbours.clear();
            *chain = next;
        }
    }
    node.reset();
}

TEST(KeyedArchive, FilesAreReplacedWholeOrLeftAsTheyWere)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("archive.plist"));
    const ArchiveValue first = ArchiveValue::dictionary({{QStringLiteral("n"), ArchiveValue::integer(1)}});
    const ArchiveValue second = ArchiveValue::dictionary({{QStringLiteral("n"), ArchiveValue::integer(2)}});

    QString error;
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(first, path, &error)) << error.toStdString();
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(second, path, &error)) << error.toStdString();
    KeyedUnarchiver unarchiver;
    ASSERT_TRUE(unarchiver.loadFile(path));
    EXPECT_EQ(unarchiver.decodeRootObject(), second);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("archive.plist")});

    // A target that cannot be replaced (a folder) or a folder that is missing: the write fails
    // and says why.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken.plist")));
    error.clear();
    EXPECT_FALSE(KeyedArchiver::archiveRootObject(first, folder.filePath(QStringLiteral("taken.plist")), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(KeyedArchiver::archiveRootObject(first, folder.filePath(QStringLiteral("missing/archive.plist")), &error));
    EXPECT_FALSE(unarchiver.loadFile(folder.filePath(QStringLiteral("missing/archive.plist"))));
    EXPECT_FALSE(unarchiver.errorString().isEmpty());
}

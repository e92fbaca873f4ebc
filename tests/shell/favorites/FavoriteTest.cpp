/*
 * Tests the list of favourites together with its archive on disk. The list is loaded on first use,
 * and a change is saved first and announced afterwards; resetForTesting() drops the copy in
 * memory, so the next call reads the file again as after a restart. The tests therefore alternate
 * between changing the list, resetting it and looking at the file through separate readers.
 * Damaged, foreign and half valid archives are written by hand, a failing save is forced through
 * the environment, and a helper process is killed while it saves.
 */
#include "shell/favorites/Favorite.h"

#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyListReader.h"
#include "platform/PropertyListWriter.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csignal>

namespace lumora {
namespace {

// The variable is read on each call, so the path follows a test that changes XDG_DATA_HOME. It has
// to name a scratch folder, because SetUp() deletes the LumoraMusic folder below it.
QString archivePath()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/LumoraMusic/favorites.plist");
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// with bytes they know.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder is made here because SetUp() removed it. A failed ASSERT leaves just this helper, not
// the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// After a reset this call is also what loads the archive, so the tests use it to see what came
// back from disk.
QStringList identifiers()
{
    QStringList ids;
    for (const FavoritePtr& favorite : Favorite::favorites()) {
        ids.append(favorite->enIdentifier());
    }
    return ids;
}

// What the archive on disk holds, read without the Favorite class: [name, identifier] pairs.
QList<QStringList> archivedPairs(const QString& path = archivePath())
{
    // Records are decoded into new Favorite objects without asking for Favorite::favorites(), so a
    // look at the disk neither loads nor changes the list in memory. That makes the helper usable
    // inside a notification.
    KeyedUnarchiver unarchiver;
    unarchiver.allowClass(QStringLiteral("Favorite"), [] { return std::make_shared<Favorite>(); });
    if (!unarchiver.loadFile(path)) {
        // An ASSERT would need a function returning void, so the failure is recorded and an empty
        // list returned.
        ADD_FAILURE() << "unreadable archive: " << unarchiver.errorString().toStdString();
        return {};
    }
    QList<QStringList> pairs;
    for (const ArchiveValue& item : unarchiver.decodeRootObject().toDictionary().value(QStringLiteral("favorites")).toList()) {
        const auto favorite = item.toObjectOf<Favorite>();
        // An item that is not a favourite becomes an empty pair instead of being skipped, so it
        // still shows in sizes and comparisons.
        pairs.append(favorite ? QStringList{favorite->artistName(), favorite->enIdentifier()} : QStringList{});
    }
    return pairs;
}

// Every test starts as a first run of the program: no list in memory, no archive.
class Favorites : public ::testing::Test {
protected:
    void SetUp() override
    {
        Favorite::resetForTesting();
        QDir(QFileInfo(archivePath()).absolutePath()).removeRecursively();
        // The file is counted at the moment of the announcement. If the announcement came before
        // the save, the first addition would record 0 instead of 1.
        observer = NotificationCenter::defaultCenter().addObserver(Favorite::notificationName(), nullptr, [this](const Notification&) {
            // Observers see the list already saved.
            seenOnDisk.append(archivedPairs().size());
        });
    }
    void TearDown() override { Favorite::resetForTesting(); }

    // Holds the subscription, whose callback uses the fixture. The failed write test resets it to
    // be rid of that callback.
    NotificationObserver observer;
    QList<qsizetype> seenOnDisk;
};

TEST_F(Favorites, ChangesAreSavedThenAnnouncedAndComeBackInOrderAfterARestart)
{
    EXPECT_TRUE(Favorite::favorites().isEmpty());
    // The first use leaves an archive behind even with nothing in it.
    EXPECT_TRUE(QFileInfo::exists(archivePath()));
    EXPECT_TRUE(archivedPairs().isEmpty());

    // The last argument asks for the front of the list. The order grows as AR1, then AR2 AR1, then
    // AR2 AR1 AR3, and AR4 goes before them.
    Favorite::addFavoriteByName(QStringLiteral("Fox & Fable"), QStringLiteral("AR1"), false);
    Favorite::addFavoriteByName(QStringLiteral("Ninety+Nine"), QStringLiteral("AR2"), true);
    Favorite::addFavoriteByName(QStringLiteral("Why?Not"), QStringLiteral("AR3"), false);
    auto front = std::make_shared<Favorite>(QStringLiteral("Mötley \"Crüe\" <live>"), QStringLiteral("AR4"));
    Favorite::addFavorite(front, true);
    EXPECT_EQ(identifiers(), (QStringList{QStringLiteral("AR4"), QStringLiteral("AR2"), QStringLiteral("AR1"), QStringLiteral("AR3")}));
    EXPECT_EQ(seenOnDisk, (QList<qsizetype>{1, 2, 3, 4}));

    // Found by identifier, exactly; the artist record is made afresh from the two texts.
    EXPECT_EQ(Favorite::findByIdentifier(QStringLiteral("AR4")), front);
    EXPECT_EQ(Favorite::findByIdentifier(QStringLiteral("ar4")), nullptr);
    // The artist given here has an identifier and no name, so the identifier alone decides the
    // match.
    EXPECT_EQ(Favorite::findByArtist(ENArtist(QStringLiteral("AR2"))), Favorite::favorites().at(1));
    const ENArtistPtr artist = front->artist();
    EXPECT_EQ(artist->identifier(), QStringLiteral("AR4"));
    EXPECT_EQ(artist->name(), QStringLiteral("Mötley \"Crüe\" <live>"));
    // The first record is still held by the variable, so the second cannot have been created at
    // the same address by chance.
    EXPECT_NE(front->artist(), artist);

    // Removal is by identity: another record with the same identifier is not that favourite.
    Favorite::removeFavorite(std::make_shared<Favorite>(QStringLiteral("Fox & Fable"), QStringLiteral("AR1")));
    EXPECT_EQ(Favorite::favorites().size(), 4);
    Favorite::removeFavorite(Favorite::findByIdentifier(QStringLiteral("AR1")));
    // Four additions and two removals make six. The removal that matched nothing was announced as
    // well, with four records on disk, and the real one left three.
    EXPECT_EQ(seenOnDisk.size(), 6);
    EXPECT_EQ(seenOnDisk.last(), 3);

    Favorite::resetForTesting();
    EXPECT_EQ(identifiers(), (QStringList{QStringLiteral("AR4"), QStringLiteral("AR2"), QStringLiteral("AR3")}));
    EXPECT_EQ(Favorite::favorites().first()->artistName(), QStringLiteral("Mötley \"Crüe\" <live>"));
}

TEST_F(Favorites, TheArchiveHoldsADictionaryOfFavoriteRecordsWithTwoTexts)
{
    Favorite::addFavoriteByName(QStringLiteral("Fox & Fable"), QStringLiteral("AR1"), false);
    // An unset value is left out of the record.
    Favorite::addFavorite(std::make_shared<Favorite>(QStringLiteral("No Identifier"), QString()), false);

    // An unreadable file turns into an empty map here, which the size check below then reports.
    const QVariantMap archive = PropertyListReader().read(readAll(archivePath())).value_or(QVariant()).toMap();
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    // Two records give two objects, since the root dictionary stands directly under $top and takes
    // no place of its own. The check has to stop the test, as both entries are indexed next.
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].toMap(),
        (QVariantMap{{QStringLiteral("$class"), QStringLiteral("Favorite")}, {QStringLiteral("artistName"), QStringLiteral("Fox & Fable")},
            {QStringLiteral("enIdentifier"), QStringLiteral("AR1")}}));
    EXPECT_EQ(objects[1].toMap(),
        (QVariantMap{{QStringLiteral("$class"), QStringLiteral("Favorite")}, {QStringLiteral("artistName"), QStringLiteral("No Identifier")}}));
    const QVariantMap root = archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")).toMap();
    EXPECT_EQ(root.keys(), QStringList{QStringLiteral("favorites")});
    EXPECT_EQ(root.value(QStringLiteral("favorites")).toList().size(), 2);

    Favorite::resetForTesting();
    ASSERT_EQ(Favorite::favorites().size(), 2);
    // The missing key comes back as a null string, not as an empty one, so an unset identifier
    // stays distinct after a restart.
    EXPECT_TRUE(Favorite::favorites().at(1)->enIdentifier().isNull());
}

TEST_F(Favorites, AnUnreadableArchiveIsMovedAsideNeverOverAnEarlierOne)
{
    Favorite::addFavoriteByName(QStringLiteral("Fox & Fable"), QStringLiteral("AR1"), false);
    Favorite::addFavoriteByName(QStringLiteral("Ninety+Nine"), QStringLiteral("AR2"), false);
    const QByteArray whole = readAll(archivePath());
    // Half of a valid archive looks like a write that was cut short.
    const QByteArray truncated = whole.left(whole.size() / 2);

    for (const QString& expected : {QStringLiteral(".bad"), QStringLiteral(".bad.1"), QStringLiteral(".bad.2")}) {
        // Without the reset the list in memory would be used and the damaged file not even opened.
        Favorite::resetForTesting();
        writeFile(archivePath(), truncated);
        // A new capture in each round lets the count be exactly one, without the messages of the
        // rounds before.
        test::LogCapture log;
        EXPECT_TRUE(Favorite::favorites().isEmpty()) << expected.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("cannot be read")), 1) << expected.toStdString();
        // The damaged file is kept whole beside the new empty archive, and the next save leaves it.
        Favorite::addFavoriteByName(QStringLiteral("Why?Not"), QStringLiteral("AR3"), false);
        EXPECT_EQ(readAll(archivePath() + expected), truncated) << expected.toStdString();
        EXPECT_EQ(archivedPairs(), (QList<QStringList>{{QStringLiteral("Why?Not"), QStringLiteral("AR3")}}));
    }
    EXPECT_EQ(readAll(archivePath() + QStringLiteral(".bad")), truncated);

    // A property list that is no favourites archive is not ours to overwrite either.
    Favorite::resetForTesting();
    // This file parses as a property list, but its root is a plain list. It is treated like a
    // damaged one and takes the next free number after the three above.
    const QByteArray foreign = PropertyListWriter::write(QVariantList{QStringLiteral("something else")});
    writeFile(archivePath(), foreign);
    EXPECT_TRUE(Favorite::favorites().isEmpty());
    EXPECT_EQ(readAll(archivePath() + QStringLiteral(".bad.3")), foreign);
}

TEST_F(Favorites, AnArchiveOfForeignStructureLoadsWhatIsValidAndLogsTheRest)
{
    // A reference is an index into $objects.
    auto ref = [](qint64 id) { return QVariantMap{{QStringLiteral("$ref"), id}}; };
    auto record = [](const QVariantMap& fields) {
        QVariantMap map = fields;
        map.insert(QStringLiteral("$class"), QStringLiteral("Favorite"));
        return map;
    };
    // Positions 0 and 3 are valid, the latter in spite of an unknown key. Position 1 has a number
    // for a name, 2 names a class that is not registered, and 4 has a list for an identifier.
    const QVariantList objects{
        record({{QStringLiteral("artistName"), QStringLiteral("Kept")}, {QStringLiteral("enIdentifier"), QStringLiteral("AR1")}}),
        record({{QStringLiteral("artistName"), qint64(42)}, {QStringLiteral("enIdentifier"), QStringLiteral("AR2")}}),
        QVariantMap{{QStringLiteral("$class"), QStringLiteral("NSObject")}, {QStringLiteral("enIdentifier"), QStringLiteral("AR3")}},
        record({{QStringLiteral("artistName"), QStringLiteral("Also kept")}, {QStringLiteral("enIdentifier"), QStringLiteral("AR4")},
            {QStringLiteral("extra"), true}}),
        record({{QStringLiteral("enIdentifier"), QVariantList{QStringLiteral("AR5")}}}),
    };
    // Seven entries are listed. References 0 and 3 load; left out are 1, 2, the plain text, 4, and
    // 9, which points past the five objects. That makes the five messages expected below.
    writeFile(archivePath(), PropertyListWriter::write(QVariantMap{
        {QStringLiteral("$archiver"), QStringLiteral("LumoraKeyedArchive")},
        {QStringLiteral("$version"), qint64(1)},
        {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"),
            QVariantMap{{QStringLiteral("favorites"),
                QVariantList{ref(0), ref(1), ref(2), QStringLiteral("a text"), ref(3), ref(4), ref(9)}}}}}},
        {QStringLiteral("$objects"), objects},
    }));

    test::LogCapture log;
    EXPECT_EQ(identifiers(), (QStringList{QStringLiteral("AR1"), QStringLiteral("AR4")}));
    EXPECT_EQ(log.count(QStringLiteral("is not a favourite; it is left out")), 5) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("\"NSObject\", which is not accepted")), 1);
    EXPECT_EQ(log.count(QStringLiteral("refused its values")), 2);
    // An archive that is valid as a whole stays where it is, even when some of its entries are
    // left out.
    EXPECT_FALSE(QFileInfo::exists(archivePath() + QStringLiteral(".bad")));
}

TEST_F(Favorites, AFailedWriteIsLoggedAndTheListStaysAsChanged)
{
    // A data folder below a plain file cannot be made, whoever runs the test.
    const QString blocker = qEnvironmentVariable("LUMORA_TEST_HOME") + QStringLiteral("/not-a-folder");
    writeFile(blocker, "x");
    // Nothing between the change of the variable and its restoration can end the test early, so
    // later tests get the old value back.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toUtf8());
    test::LogCapture log;
    seenOnDisk.clear();
    // The fixture's observer reads the archive at each announcement and would report a failure
    // here, where none can be written. A plain counter takes its place.
    observer.reset();
    int announced = 0;
    NotificationObserver counter = NotificationCenter::defaultCenter().addObserver(
        Favorite::notificationName(), nullptr, [&](const Notification&) { ++announced; });
    Favorite::addFavoriteByName(QStringLiteral("Fox & Fable"), QStringLiteral("AR1"), false);
    qputenv("XDG_DATA_HOME", saved);
    // The list comes from memory, so restoring the path before this does not bring in anything
    // from disk.
    EXPECT_EQ(identifiers(), QStringList{QStringLiteral("AR1")});
    EXPECT_EQ(announced, 1);
    // The first use of the list saves an empty archive before the addition is saved, so more than
    // one message may appear.
    EXPECT_GE(log.count(QStringLiteral("could not be saved")), 1) << log.lines().join(u'\n').toStdString();
}

TEST_F(Favorites, KillingTheProgramWhileItSavesLeavesAReadableArchiveEveryTime)
{
    // A helper program adds and removes favourites as fast as it can; it is killed at random
    // moments, in the middle of a save as likely as not.
    const QString saver = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumora-test-favorites-saver"));
    ASSERT_TRUE(QFileInfo(saver).isExecutable()) << saver.toStdString();
    // A fixed seed gives the same series of waits in each run.
    QRandomGenerator random(7);
    for (int round = 0; round < 25; ++round) {
        QProcess process;
        // Errors of the helper go straight to the test's own output, which leaves its standard
        // output as the signal waited for below.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(saver, {});
        ASSERT_TRUE(process.waitForStarted(5000));
        ASSERT_TRUE(process.waitForReadyRead(10000)) << "round " << round; // its first save is done
        // The upper bound is excluded, so the wait is 5 to 39 milliseconds.
        test::spin(int(random.bounded(5, 40)));
        ::kill(pid_t(process.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the helper gets no chance to finish its save. Waiting for
        // its end makes sure that it no longer writes when the archive is read.
        ASSERT_TRUE(process.waitForFinished(5000));

        // The archive is read directly, since Favorite would move an unreadable one aside and
        // start a new list, which would hide the failure.
        KeyedUnarchiver unarchiver;
        unarchiver.allowClass<Favorite>(QStringLiteral("Favorite"));
        ASSERT_TRUE(unarchiver.loadFile(archivePath())) << "round " << round << ": " << unarchiver.errorString().toStdString();
        const ArchiveValue list = unarchiver.decodeRootObject().toDictionary().value(QStringLiteral("favorites"));
        ASSERT_TRUE(list.isList()) << "round " << round;
        // A file may load and still hold broken records, so nothing may have been dropped either.
        EXPECT_TRUE(unarchiver.droppedItems().isEmpty()) << "round " << round;
    }
    Favorite::resetForTesting();
    EXPECT_FALSE(QFileInfo::exists(archivePath() + QStringLiteral(".bad")));
}

} // namespace
} // namespace lumora

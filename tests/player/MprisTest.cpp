/*
 * Checks the two ways of steering the player from outside: the MPRIS service on the session bus
 * and the media keys. For the bus, a second connection acts as the desktop's controls, calling
 * methods, reading properties and collecting change signals, while the service answers from the
 * same thread's event loop. Method calls are complete once their reply is in, but signals arrive
 * on their own and have to be waited for. The key tests send events through an application-wide
 * filter, or call its handler directly, and look at the shared player afterwards.
 */
#include "player/MprisService.h"
#include "player/OVPlayer.h"
#include "player/OVPlayerMacApplication.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include "PlayerTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::fakeTrack;

// A second connection to the session bus: a client like the desktop's media controls, whose
// messages go through the bus daemon.
class BusClient : public QObject {
    Q_OBJECT
public:
    // The connection has a name of its own because Qt would otherwise hand out the shared session
    // connection, which the service may be using too.
    BusClient()
        : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("lumora-test-client")))
    {
    }
    ~BusClient() override { QDBusConnection::disconnectFromBus(QStringLiteral("lumora-test-client")); }

    bool isConnected() const { return connection_.isConnected(); }

    void listenTo(const QString& service)
    {
        // The string-based SLOT needs the moc-generated code, hence the Q_OBJECT above and the
        // .moc include at the end. Its argument types must match the signal's signature or nothing
        // is delivered.
        connection_.connect(service, MprisService::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }

    QDBusMessage call(const QString& service, const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, MprisService::ObjectPath, interface, method);
        message.setArguments(arguments);
        // A blocking call would stop the thread that has to produce the answer and so could only
        // time out. The asynchronous call leaves the event loop running during the wait.
        QDBusPendingCall pending = connection_.asyncCall(message);
        // The service answers from this thread's event loop.
        test::waitUntil([&] { return pending.isFinished(); });
        // If the wait ran out, this is an invalid message, so callers check the type before they
        // use the arguments.
        return pending.reply();
    }

    // Gives an invalid QVariant on an error reply, which then reads as an empty string, false or
    // 0. An expectation of false therefore cannot tell a missing property from one that is off.
    QVariant property(const QString& service, const QString& interface, const QString& name)
    {
        const QDBusMessage reply = call(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        // Properties.Get wraps the value in a D-Bus variant, which has to be opened once to reach
        // the value itself.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // In order of arrival and never cleared, so tests look at the last entry.
    QList<QVariantMap> changes;

public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        // The same signal is used for every interface on the object; changes of the root interface
        // would only confuse the checks.
        if (interface == MprisService::PlayerInterface) {
            changes.append(changed);
        }
    }

private:
    QDBusConnection connection_;
};

class MediaControls : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        test::PlayerFixture::SetUp();
        // The service is built on the shared player, so tests can act on either side and observe
        // the other.
        service = std::make_unique<MprisService>(OVPlayer::sharedPlayer());
        service->setRaiseHandler([this] { ++raised; });
        ASSERT_TRUE(service->registerOnSessionBus());
        ASSERT_TRUE(client.isConnected());
        // Read only after registering, since the name taken may be the base name or one with an
        // instance suffix. Listening needs that final name.
        name = service->serviceName();
        client.listenTo(name);
    }
    void TearDown() override
    {
        // The service goes first, so it no longer follows the shared player while the base fixture
        // clears up.
        service.reset();
        test::PlayerFixture::TearDown();
    }

    QVariant playerProperty(const QString& property) { return client.property(name, MprisService::PlayerInterface, property); }
    void callPlayer(const QString& method, const QVariantList& arguments = {})
    {
        const QDBusMessage reply = client.call(name, MprisService::PlayerInterface, method, arguments);
        // An error reply, such as for an unknown method, fails the test here with the bus's own
        // message. Once this returns, the call has taken effect in the player.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << " " << reply.errorMessage().toStdString();
    }

    BusClient client;
    std::unique_ptr<MprisService> service;
    QString name;
    int raised = 0;
};

TEST_F(MediaControls, TheRootObjectNamesThePlayerAndRaisesTheWindow)
{
    // Another player may already own the base name on this session, so the suffixed form is
    // accepted as well.
    EXPECT_TRUE(name == MprisService::BaseServiceName || name.startsWith(MprisService::BaseServiceName + QStringLiteral(".instance")));
    const QString root = QStringLiteral("org.mpris.MediaPlayer2");
    EXPECT_EQ(client.property(name, root, QStringLiteral("Identity")).toString(), QStringLiteral("Lumora Music"));
    EXPECT_EQ(client.property(name, root, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("lumora-music"));
    EXPECT_TRUE(client.property(name, root, QStringLiteral("CanRaise")).toBool());
    EXPECT_FALSE(client.property(name, root, QStringLiteral("HasTrackList")).toBool());
    EXPECT_EQ(client.call(name, root, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    // No wait is needed: the reply is already in, so the handler has run.
    EXPECT_EQ(raised, 1);
}

// Walks through one session: stopped, playing, paused, next, previous, stopped. The steps build on
// each other, so moving one changes what the later ones expect.
TEST_F(MediaControls, TheTransportFollowsTheKeysAndEveryChangeIsAnnounced)
{
    OVPlayer& player = OVPlayer::sharedPlayer();
    EXPECT_EQ(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    // With nothing queued there is nothing to play, and the controls are told so.
    EXPECT_FALSE(playerProperty(QStringLiteral("CanPlay")).toBool());

    const auto first = fakeTrack(QStringLiteral("Harbour Lights"), QStringLiteral("Fox & Fable"));
    const auto second = fakeTrack(QStringLiteral("Paper Kites"), QStringLiteral("Fox & Fable"));
    // Queued without starting, so the first PlayPause has to start playback and the second one to
    // pause it.
    player.queueTracks({first, second}, false, false);
    callPlayer(QStringLiteral("PlayPause"));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_TRUE(playerProperty(QStringLiteral("CanGoNext")).toBool());
    // The first of two tracks is current: there is a next one but none before it.
    EXPECT_FALSE(playerProperty(QStringLiteral("CanGoPrevious")).toBool());

    // A nested map arrives as a still packed D-Bus argument, so a plain toMap would not do;
    // qdbus_cast unpacks it.
    const QVariantMap metadata = qdbus_cast<QVariantMap>(playerProperty(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Fox & Fable")});
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Album"));
    // MPRIS wants the track id as an object path. It is derived from the track's serial number, so
    // two tracks with equal titles still differ.
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(metadata.value(QStringLiteral("mpris:trackid"))).path(),
              MprisService::trackIdFor(first->serialNumber()));

    callPlayer(QStringLiteral("PlayPause"));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    // The property is already "Paused" when read, but the signal travels separately through the
    // bus and may come later.
    ASSERT_TRUE(test::waitUntil([&] {
        return !client.changes.isEmpty() && client.changes.last().value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Paused");
    }));

    callPlayer(QStringLiteral("Next"));
    // Next does more than move on: it also starts playing, although the player was paused before.
    EXPECT_EQ(player.currentTrack(), second);
    EXPECT_TRUE(player.isPlaying());
    // The list cannot be empty here, as the wait above has already seen an entry in it.
    ASSERT_TRUE(test::waitUntil([&] { return client.changes.last().contains(QStringLiteral("Metadata")); }));
    const QVariantMap announced = qdbus_cast<QVariantMap>(client.changes.last().value(QStringLiteral("Metadata")));
    EXPECT_EQ(announced.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Paper Kites"));

    callPlayer(QStringLiteral("Previous"));
    EXPECT_EQ(player.currentTrack(), first);
    callPlayer(QStringLiteral("Pause"));
    EXPECT_FALSE(player.isPlaying());
    callPlayer(QStringLiteral("Play"));
    EXPECT_TRUE(player.isPlaying());
    callPlayer(QStringLiteral("Stop"));
    EXPECT_EQ(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
}

TEST_F(MediaControls, TheVolumeGoesBothWays)
{
    // Outside the volume range, so it stays recognisable if the handler is not called.
    double asked = -1.0;
    // The service only passes the wish on; it is this handler that changes the player, and the
    // property read below shows the player's value.
    service->setVolumeHandler([&](double volume) {
        asked = volume;
        OVPlayer::sharedPlayer().setVolume(volume);
    });
    // Properties.Set takes the interface, the property's name and the value wrapped in a D-Bus
    // variant.
    const QDBusMessage set = client.call(name, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                         {MprisService::PlayerInterface, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.25))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
    EXPECT_DOUBLE_EQ(asked, 0.25);
    EXPECT_DOUBLE_EQ(playerProperty(QStringLiteral("Volume")).toDouble(), 0.25);

    // The other direction: a change made in the player, without the bus, must be announced to the
    // listeners.
    OVPlayer::sharedPlayer().setVolume(0.6);
    EXPECT_TRUE(test::waitUntil([&] {
        return !client.changes.isEmpty() && client.changes.last().value(QStringLiteral("Volume")).toDouble() == 0.6;
    }));
}

// Uses a player of its own and no fixture. Without a bus, registering returns false and the rest
// of the player is unaffected.
TEST(MediaControlsWithoutABus, ThePlayerWorksOnAndTheLogSaysWhyOnce)
{
    test::LogCapture log;
    OVPlayer player;
    MprisService service(player, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/lumora-bus"), QStringLiteral("nobus")));
    EXPECT_FALSE(service.registerOnSessionBus());
    EXPECT_FALSE(service.registerOnSessionBus());
    // Two failed attempts but a single line: a repeated failure is not logged again.
    EXPECT_EQ(log.lines().size(), 1);
    player.queueTrack(fakeTrack(QStringLiteral("Song")), false, true);
    EXPECT_TRUE(player.isPlaying());
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

class MediaKeys : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        test::PlayerFixture::SetUp();
        // A filter on the application object sees events before the widget they are meant for, so
        // the keys work whatever has the focus.
        qApp->installEventFilter(&keys);
        window.setFocusPolicy(Qt::StrongFocus);
        window.show();
        // The native window exists only once shown, and the key test sends its events to that
        // window's handle.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.setFocus();
        OVPlayer::sharedPlayer().queueTracks({first, second}, false, false);
    }
    void TearDown() override
    {
        // Removed before the base fixture clears up, so no late key event reaches the player by
        // this way.
        qApp->removeEventFilter(&keys);
        test::PlayerFixture::TearDown();
    }

    // The widget also sees every key: the filter keeps nothing from the application.
    class KeyCounter : public QWidget {
    public:
        void keyReleaseEvent(QKeyEvent* event) override
        {
            // Counts repeats as well, which matters for the total in the key test.
            ++released;
            QWidget::keyReleaseEvent(event);
        }
        int released = 0;
    };

    OVPlayerMacApplication keys;
    KeyCounter window;
    std::shared_ptr<test::FakeTrack> first = fakeTrack(QStringLiteral("one"));
    std::shared_ptr<test::FakeTrack> second = fakeTrack(QStringLiteral("two"));
};

TEST_F(MediaKeys, AKeyActsOnceOnItsRelease)
{
    OVPlayer& player = OVPlayer::sharedPlayer();
    // Events are sent to the native window rather than the widget, so they take the whole path
    // through the application and its filter.
    QWindow* handle = window.windowHandle();
    // Media keys carry no text; the window system delivers them like any key.
    const auto press = [&](Qt::Key key, bool repeat = false) { QTest::simulateEvent(handle, true, key, Qt::NoModifier, QString(), repeat); };
    const auto release = [&](Qt::Key key, bool repeat = false) { QTest::simulateEvent(handle, false, key, Qt::NoModifier, QString(), repeat); };
    const auto click = [&](Qt::Key key) {
        press(key);
        release(key);
    };

    // The press alone must change nothing; the action belongs to the release.
    press(Qt::Key_MediaPlay);
    EXPECT_FALSE(player.isPlaying());
    release(Qt::Key_MediaPlay);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(window.released, 1);

    click(Qt::Key_MediaTogglePlayPause);
    EXPECT_FALSE(player.isPlaying());
    click(Qt::Key_MediaPlay);
    click(Qt::Key_MediaNext);
    // Going to the next track moves to "two"; the following key goes back to "one", still playing.
    EXPECT_EQ(player.currentTrack(), second);
    click(Qt::Key_MediaPrevious);
    EXPECT_EQ(player.currentTrack(), first);
    EXPECT_TRUE(player.isPlaying());

    // Holding a key repeats releases and presses marked as repeats: they do nothing.
    for (int i = 0; i < 3; ++i) {
        // Three rounds, an odd number: if each repeated release toggled playback, the player would
        // end up paused and the check below would fail.
        release(Qt::Key_MediaPlay, true);
        press(Qt::Key_MediaPlay, true);
    }
    EXPECT_TRUE(player.isPlaying());
    // Other keys do nothing to the player, and every key still reaches the window.
    click(Qt::Key_MediaStop);
    click(Qt::Key_Space);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.currentTrack(), first);
    // One Play at the start, four clicks, three repeated releases, then Stop and Space: 1 + 4 + 3
    // + 2 = 10. Any release swallowed by the filter would lower this.
    EXPECT_EQ(window.released, 10);
}

// Drives the handler directly with numeric codes. The second argument tells a press from a release
// and the third marks a repeat; as with the Qt keys, only a release that is no repeat acts.
TEST_F(MediaKeys, TheKeyCodesOfTheKeyboard)
{
    OVPlayer& player = OVPlayer::sharedPlayer();
    OVPlayerMacApplication::mediaKeyEvent(16, true, false);
    EXPECT_FALSE(player.isPlaying());
    OVPlayerMacApplication::mediaKeyEvent(16, false, false);
    EXPECT_TRUE(player.isPlaying());
    // Code 19 moves on to the second track and 20 returns to the first.
    OVPlayerMacApplication::mediaKeyEvent(19, false, false);
    EXPECT_EQ(player.currentTrack(), second);
    OVPlayerMacApplication::mediaKeyEvent(20, false, false);
    EXPECT_EQ(player.currentTrack(), first);
    // Neither call may stop playback: 17 leaves it running, and 16 is the code that started it but
    // is marked as a repeat here.
    OVPlayerMacApplication::mediaKeyEvent(17, false, false);
    OVPlayerMacApplication::mediaKeyEvent(16, false, true);
    EXPECT_TRUE(player.isPlaying());
}

} // namespace
} // namespace lumora

#include "MprisTest.moc"

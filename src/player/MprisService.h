#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

#include "platform/NotificationObserver.h"

namespace lumora {

class OVPlayer;
class MprisPlayerAdaptor;
class MprisRootAdaptor;

// The player on the desktop's media controls: MPRIS 2 on the session bus, as
// "org.mpris.MediaPlayer2.lumoramusic" (".instance<pid>" appended when another process holds
// that name), object "/org/mpris/MediaPlayer2". Play/pause, next and previous go through the
// media-key codes; every change of the player's state is announced with PropertiesChanged.
// Without a session bus it logs one line and stays away.
class MprisService : public QObject {
    Q_OBJECT
public:
    static inline const QString BaseServiceName = QStringLiteral("org.mpris.MediaPlayer2.lumoramusic");
    static inline const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

    // The connection is the session bus unless a test gives another.
    explicit MprisService(OVPlayer& player, QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~MprisService() override;

    // What Raise, Quit and a Volume set do; unset, Raise and Quit do nothing and the volume
    // goes to the player.
    void setRaiseHandler(std::function<void()> raise) { raise_ = std::move(raise); }
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }
    void setVolumeHandler(std::function<void(double)> volume) { volumeHandler_ = std::move(volume); }

    // Takes the bus name and offers the object; false (after one line in the log) without a
    // session bus or when neither name can be had.
    bool registerOnSessionBus();
    bool isRegistered() const { return registered_; }
    // The bus name held, once registered.
    const QString& serviceName() const { return serviceName_; }

    OVPlayer& player() const { return player_; }

    // What the adaptors answer and do.
    void raise();
    void quit();
    bool canQuit() const { return bool(quit_); }
    bool canRaise() const { return bool(raise_); }
    QString playbackStatus() const;
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canSeek() const;
    void play();
    void pause();
    void stop();
    void playPause();
    void next();
    void previous();
    void seek(qlonglong offsetMicroseconds);
    void setPosition(const QString& trackId, qlonglong positionMicroseconds);

    // The object path that names a track on the bus.
    static QString trackIdFor(quint64 serialNumber);

signals:
    void seeked(qlonglong positionMicroseconds);

private:
    QVariantMap currentProperties() const;
    void announceChanges();

    OVPlayer& player_;
    QDBusConnection connection_;
    MprisRootAdaptor* root_ = nullptr;
    MprisPlayerAdaptor* playerAdaptor_ = nullptr;
    std::function<void()> raise_;
    std::function<void()> quit_;
    std::function<void(double)> volumeHandler_;
    std::vector<NotificationObserver> observers_;
    QVariantMap announced_;
    QString serviceName_;
    bool registered_ = false;
    bool toldNoBus_ = false;
};

} // namespace lumora

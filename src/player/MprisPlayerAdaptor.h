/*
 * Exposes playback on D-Bus through Qt's adaptor mechanism: once the parent object is registered
 * with its adaptors exported, the properties, public slots and signal below become the members of
 * the interface. Their names and parameter types are therefore what clients see, and renaming one
 * breaks those clients.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace lumora {

class MprisService;

// org.mpris.MediaPlayer2.Player: the transport, the current song and the volume.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    // The object becomes the adaptor's parent and deletes it; the service is only referred to.
    MprisPlayerAdaptor(MprisService& service, QObject* object);

    QString playbackStatus() const;
    // Also serves as MinimumRate and MaximumRate, which tells clients that the speed cannot be
    // changed.
    double rate() const { return 1.0; }
    // Rate is writable in the interface, so a write is accepted, but it has no effect.
    void setRate(double) {}
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    // In microseconds, as MPRIS defines it: 1.5 seconds is 1500000.
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong position);

private:
    // Not owned; it must outlive the adaptor, whose getters and slots use it without a check.
    MprisService& service_;
};

} // namespace lumora

/*
 * Presents the application to desktop media controls over D-Bus, with Qt exporting the properties
 * and public slots under the names declared here. The identity is fixed, while quitting and
 * raising depend on the service.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace lumora {

class MprisService;

// org.mpris.MediaPlayer2: who the player is, and Raise.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    MprisRootAdaptor(MprisService& service, QObject* object);

    bool canQuit() const;
    bool canRaise() const;
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Lumora Music"); }
    // MPRIS expects the desktop file's base name without ".desktop", so this has to match the
    // installed file.
    QString desktopEntry() const { return QStringLiteral("lumora-music"); }
    // No schemes or types are offered, in keeping with the player adaptor's OpenUri, which opens
    // nothing.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise();
    void Quit();

private:
    MprisService& service_;
};

} // namespace lumora

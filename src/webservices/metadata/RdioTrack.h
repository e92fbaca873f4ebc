/*
 * Holds one catalogue track as plain values, with a getter and a setter for every field. fromDict
 * fills a track in one go and the setters can change it afterwards; no setter checks its value or
 * touches another field.
 */
#pragma once

#include <QString>
#include <QVariantMap>

namespace lumora {

// A track of the streaming catalogue as its API describes one.
class RdioTrack {
public:
    RdioTrack() = default;
    // "name", "album", "artist", "icon", "trackNum", "key", "albumKey", and the flags
    // "isOnCompilation" and "canStream" (false when absent).
    static RdioTrack fromDict(const QVariantMap& dictionary);

    // The string getters return references into the track, so copy the value if it must outlive
    // the track or a later setter call.
    const QString& name() const { return name_; }
    void setName(QString name) { name_ = std::move(name); }
    const QString& album() const { return album_; }
    void setAlbum(QString album) { album_ = std::move(album); }
    const QString& artist() const { return artist_; }
    void setArtist(QString artist) { artist_ = std::move(artist); }
    const QString& iconUrl() const { return iconUrl_; }
    void setIconUrl(QString iconUrl) { iconUrl_ = std::move(iconUrl); }
    const QString& key() const { return key_; }
    void setKey(QString key) { key_ = std::move(key); }
    const QString& albumKey() const { return albumKey_; }
    void setAlbumKey(QString albumKey) { albumKey_ = std::move(albumKey); }
    qint32 trackNum() const { return trackNum_; }
    void setTrackNum(qint32 trackNum) { trackNum_ = trackNum; }
    bool isOnCompilation() const { return isOnCompilation_; }
    void setIsOnCompilation(bool flag) { isOnCompilation_ = flag; }
    bool canStream() const { return canStream_; }
    void setCanStream(bool flag) { canStream_ = flag; }

private:
    QString name_;
    QString album_;
    QString artist_;
    QString iconUrl_;
    QString key_;
    QString albumKey_;
    qint32 trackNum_ = 0;
    // fromDict writes the flags only when their keys are present, so these defaults are what an
    // absent key means.
    bool isOnCompilation_ = false;
    bool canStream_ = false;
};

} // namespace lumora

#pragma once

#include "webservices/metadata/LMMetadataNetworkRequestDelegate.h"

#include <QString>
#include <QUrl>

#include <map>
#include <memory>

namespace lumora {

// The shared metadata object: asks the download store's API for an artist's top tracks. It
// reads each reply it asked for (and logs a reply it cannot read), then passes every callback
// on to the delegate of the call.
class LMMetadata : public LMMetadataNetworkRequestDelegate, public std::enable_shared_from_this<LMMetadata> {
public:
    // The tag of a top-tracks download.
    static constexpr std::uint64_t TopTracksType = 1;

    static std::shared_ptr<LMMetadata> sharedMetadata();

    LMMetadata();
    ~LMMetadata() override;

    // LUMORA_SEVENDIGITAL_CONSUMER_KEY and LUMORA_METADATA_ECHONEST_API_KEY.
    const QString& sevenDigitalKey() const { return sevenDigitalKey_; }
    const QString& echoNestKey() const { return echoNestKey_; }

    // "<LUMORA_SEVENDIGITAL_API_HOST>/1.2/artist/toptracks?artistid=<id>&oauth_consumer_key=<key>"
    QUrl topTracksURL(qint64 artistID) const;
    std::shared_ptr<LMMetadataNetworkRequest> topTracksForSevenDigitalArtistID(
        qint64 artistID, std::weak_ptr<LMMetadataNetworkRequestDelegate> delegate);

    void metadataNetworkRequestError(LMMetadataNetworkRequest& request, const LMError& error) override;
    void metadataNetworkRequestProgress(LMMetadataNetworkRequest& request, double progress) override;
    void metadataNetworkRequestCompletedWithData(LMMetadataNetworkRequest& request, const QByteArray& data) override;

    // Reads a top-tracks reply; false (and a logged line) when it cannot be read.
    static bool parseTopTracks(const QByteArray& data);

private:
    std::shared_ptr<LMMetadataNetworkRequestDelegate> delegateOf(const LMMetadataNetworkRequest& request, bool last);

    QString sevenDigitalKey_;
    QString echoNestKey_;
    std::map<const LMMetadataNetworkRequest*, std::weak_ptr<LMMetadataNetworkRequestDelegate>> callers_;
};

} // namespace lumora

#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENArtist.h"
#include "webservices/echonest/ENSong.h"

namespace lumora {

// artist/songs: ENSong records under "songs", each carrying the artist asked about.
class ENAPIArtistSongsRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistSongSearchFinished"); }

    const ENArtistPtr& queryArtist() const { return queryArtist_; }
    void setQueryArtist(ENArtistPtr artist) { queryArtist_ = std::move(artist); }

private:
    ENArtistPtr queryArtist_;
};

} // namespace lumora

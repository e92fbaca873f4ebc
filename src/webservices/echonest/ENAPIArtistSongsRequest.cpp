/*
 * Reads the song elements of a reply into ENSong records and gives each the artist held by the
 * request.
 */
#include "webservices/echonest/ENAPIArtistSongsRequest.h"

#include "webservices/api/LMXMLNode.h"
#include "webservices/api/LMXMLRecordReader.h"

namespace lumora {

bool ENAPIArtistSongsRequest::parse()
{
    static const LMXMLRecordReader<ENSong> reader{
        {"id", &ENSong::setIdentifier},
        {"title", &ENSong::setTitle},
    };
    // The table is static and shared, but the artist belongs to one request, hence the capture of
    // this.
    const auto read = [this](const LMXMLNode& node) {
        auto song = std::make_shared<ENSong>();
        reader.read(*song, node);
        song->setArtist(queryArtist_);
        return QVariant::fromValue(song);
    };
    return ENAPIRequest::parse() && parseRecordsForXPath<ENSong>(QStringLiteral("//songs/song"), read, QStringLiteral("songs"));
}

} // namespace lumora

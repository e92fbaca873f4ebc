#include "webservices/echonest/ENAPIArtistSongsRequest.h"

#include "webservices/api/LMXMLNode.h"

namespace lumora {

bool ENAPIArtistSongsRequest::parse()
{
    const auto read = [this](const LMXMLNode& node) {
        auto song = std::make_shared<ENSong>();
        for (const LMXMLNode& child : node.elementChildren()) {
            if (child.name() == QLatin1String("id")) {
                song->setIdentifier(child.stringValue());
            } else if (child.name() == QLatin1String("title")) {
                song->setTitle(child.stringValue());
            }
        }
        song->setArtist(queryArtist_);
        return QVariant::fromValue(song);
    };
    return ENAPIRequest::parse() && parseRecordsForXPath<ENSong>(QStringLiteral("//songs/song"), read, QStringLiteral("songs"));
}

} // namespace lumora

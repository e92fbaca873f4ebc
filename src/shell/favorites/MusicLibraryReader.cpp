/*
 * Turns a listener's music library, an XML property list, into a list of artists ordered by total
 * play count. A streaming scanner follows the element depth, gathers the values of one track at a
 * time, adds up plays per exact artist text and stops the parser where the tracks end.
 * artistsByPlayCount() then merges those texts under a normalised name, picks each name's most
 * played spelling and sorts. namesToSearch() expects that sorted list and cuts it to the names to
 * look up. A null optional means the reading failed, an empty list that no track counted.
 */
#include "shell/favorites/MusicLibraryReader.h"

#include "foundation/strings/LMStringAdditions.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <libxml/parser.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumora {

namespace {

// Longer texts are cut: no value of a track needs more, and memory stays bounded.
constexpr std::size_t kMaximumText = 16 * 1024;

// Two numbers overflow only when they have the same sign, so the sign of b alone tells which limit
// to return: the maximum plus 1 stays the maximum.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

// Needed before std::from_chars, which does not skip leading blanks. The result is a view into the
// caller's text and lives no longer than that text.
std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool equals(const xmlChar* name, const char* literal)
{
    return std::strcmp(reinterpret_cast<const char*>(name), literal) == 0;
}

// The streaming pass: libxml2's SAX interface, which reads the file in chunks without building a
// document. The library file is a few hundred bytes a track; a pull parser building strings for
// every token reads it several times slower.
class LibraryScanner {
public:
    enum class Field { None, Artist, Album, Kind, PlayCount };

    struct Spelling {
        std::string raw;
        qint64 playCount = 0;
    };

    // One scanner reads one file, since nothing here resets the depth, the flags or the counts of
    // an earlier run. The device stays the caller's and must already be open for reading.
    bool feed(QIODevice* device, QString* error)
    {
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        // Without this magic number libxml2 ignores the namespace-aware startElementNs and
        // endElementNs handlers.
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = &LibraryScanner::startElement;
        handler.endElementNs = &LibraryScanner::endElement;
        handler.characters = &LibraryScanner::characters;
        handler.cdataBlock = &LibraryScanner::characters;
        // No entity handlers: declared entities are neither stored nor expanded, and nothing is
        // fetched from outside the file.
        handler.warning = nullptr;
        handler.error = nullptr;

        device_ = device;
        // libxml2 pulls the file through the callback in chunks of its own choosing: faster than
        // pushing chunks at it, and as little memory.
        xmlParserCtxtPtr context = xmlCreateIOParserCtxt(
            &handler, this, &LibraryScanner::readChunk, &LibraryScanner::closeInput, this, XML_CHAR_ENCODING_NONE);
        if (!context) {
            setError(error, QStringLiteral("the XML reader could not start"));
            return false;
        }
        xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        // Set before parsing begins, because fail() and end() stop the parser through it from
        // inside the callbacks.
        context_ = context;
        // A deliberate stop may also be reported as an error here, so done_ decides: once the
        // tracks are read, the result of the parse no longer matters.
        if (xmlParseDocument(context) != 0 && !done_) {
            failed_ = true;
        }
        // Checked first: a failed read also breaks the parse, and the device's own message names
        // the real cause.
        if (readFailed_) {
            xmlFreeParserCtxt(context);
            context_ = nullptr;
            setError(error, device->errorString());
            return false;
        }
        if (!done_ && !failed_ && !context->wellFormed) {
            failed_ = true;
        }
        // A message from fail() takes precedence over the parser's last error. That error belongs
        // to the context, so its text is copied before the context is freed.
        if (failed_ && message_.isEmpty()) {
            const xmlError* last = xmlCtxtGetLastError(context);
            message_ = last && last->message ? QString::fromUtf8(last->message).trimmed() : QStringLiteral("not well-formed");
            if (last) {
                message_ += QStringLiteral(" (line %1)").arg(last->line);
            }
        }
        xmlFreeParserCtxt(context);
        context_ = nullptr;
        if (failed_) {
            setError(error, message_);
            return false;
        }
        // Catches a well-formed list with nothing inside, such as an empty plist element, where
        // start() never reached depth 2.
        if (!sawRoot_) {
            setError(error, QStringLiteral("the file is no property list"));
            return false;
        }
        return true;
    }

    const std::vector<Spelling>& spellings() const { return spellings_; }

private:
    static void setError(QString* error, const QString& message)
    {
        if (error) {
            *error = message;
        }
    }

    void fail(const QString& message)
    {
        failed_ = true;
        message_ = message;
        xmlStopParser(context_);
    }

    // Returning 0 tells libxml2 that the input has ended, -1 that reading failed. The flag lets
    // feed() tell a read failure from bad XML.
    static int readChunk(void* self, char* buffer, int length)
    {
        auto* scanner = static_cast<LibraryScanner*>(self);
        const qint64 size = scanner->device_->read(buffer, length);
        if (size < 0) {
            scanner->readFailed_ = true;
            return -1;
        }
        return int(size);
    }

    // Does nothing, as the device belongs to the caller of feed().
    static int closeInput(void*) { return 0; }

    static void startElement(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
        const xmlChar**)
    {
        static_cast<LibraryScanner*>(self)->start(name);
    }

    static void endElement(void* self, const xmlChar* name, const xmlChar*, const xmlChar*)
    {
        static_cast<LibraryScanner*>(self)->end(name);
    }

    // One element's text can arrive in several pieces, for instance around an escaped ampersand,
    // so it is appended. The limit counts bytes: with 16,380 collected and 10 more arriving, 4 are
    // kept.
    static void characters(void* self, const xmlChar* text, int length)
    {
        auto* scanner = static_cast<LibraryScanner*>(self);
        if (scanner->collecting_ && scanner->text_.size() < kMaximumText) {
            const std::size_t room = kMaximumText - scanner->text_.size();
            scanner->text_.append(reinterpret_cast<const char*>(text), std::min<std::size_t>(room, std::size_t(length)));
        }
    }

    void collect()
    {
        collecting_ = true;
        text_.clear();
    }

    // The depth gives an element its meaning: 1 plist, 2 the root dictionary, 3 its keys and
    // values, 4 the track keys and track dictionaries, 5 the keys and values of one track. Deeper
    // elements are only counted.
    void start(const xmlChar* name)
    {
        ++depth_;
        // A child element ends the collecting of its parent's text, so a key or value with nested
        // elements is dropped when it closes.
        collecting_ = false;
        switch (depth_) {
        case 1:
            if (!equals(name, "plist")) {
                fail(QStringLiteral("the file is no property list"));
            }
            return;
        case 2:
            if (!equals(name, "dict")) {
                fail(QStringLiteral("the property list holds no dictionary"));
            }
            sawRoot_ = true;
            return;
        case 3: // the library's own keys and values
            if (equals(name, "key")) {
                collect();
            } else if (rootKeyIsTracks_ && equals(name, "dict")) {
                inTracks_ = true;
            }
            return;
        case 4: // a track's key, then the track
            if (inTracks_ && equals(name, "dict")) {
                // artist_ and kindIsAudio_ keep the previous track's values, so the presence flags
                // must be cleared here. The play count has no flag: a track without one counts as
                // 0 plays.
                inTrack_ = true;
                artistPresent_ = false;
                albumPresent_ = false;
                kindPresent_ = false;
                playCount_ = 0;
            }
            return;
        case 5: // inside a track
            if (!inTrack_) {
                return;
            }
            if (equals(name, "key")) {
                keyElement_ = true;
                collect();
                return;
            }
            keyElement_ = false;
            valueField_ = Field::None;
            // The value must have the type its key calls for: a Play Count followed by a string
            // element is ignored, as is an Artist followed by an integer.
            if (field_ == Field::PlayCount ? equals(name, "integer")
                                           : (field_ != Field::None && equals(name, "string"))) {
                valueField_ = field_;
                collect();
            }
            // A key applies to the one value after it, so it is used up even when the type did not
            // match.
            field_ = Field::None;
            return;
        default:
            return;
        }
    }

    void end(const xmlChar*)
    {
        // Holds the depth of the element being closed, while depth_ already stands at its parent.
        const int depth = depth_--;
        const bool collected = collecting_;
        collecting_ = false;
        switch (depth) {
        case 3:
            if (inTracks_) {
                // The tracks are all that is needed: the playlists after them stay unread.
                done_ = true;
                xmlStopParser(context_);
            } else if (collected) {
                rootKeyIsTracks_ = text_ == "Tracks";
            } else {
                // A value that is not the tracks dictionary uses up the key before it, so a later
                // dictionary is not taken for the tracks.
                rootKeyIsTracks_ = false;
            }
            return;
        case 4:
            if (inTrack_) {
                inTrack_ = false;
                countTrack();
            }
            return;
        case 5:
            if (!inTrack_ || !collected) {
                return;
            }
            if (keyElement_) {
                field_ = fieldNamed(text_);
                return;
            }
            takeValue();
            return;
        default:
            return;
        }
    }

    static Field fieldNamed(const std::string& key)
    {
        if (key == "Artist") {
            return Field::Artist;
        }
        if (key == "Album") {
            return Field::Album;
        }
        if (key == "Kind") {
            return Field::Kind;
        }
        if (key == "Play Count") {
            return Field::PlayCount;
        }
        return Field::None;
    }

    void takeValue()
    {
        switch (valueField_) {
        case Field::Artist:
            artistPresent_ = true;
            // The swap avoids a copy. text_ is left with the former artist, which collect() clears
            // before the next text.
            artist_.swap(text_);
            return;
        case Field::Album:
            // An empty album counts as no album, and countTrack() then skips the track.
            albumPresent_ = !text_.empty();
            return;
        case Field::Kind:
            kindPresent_ = true;
            kindIsAudio_ = isAudioKind(text_);
            return;
        case Field::PlayCount: {
            const std::string_view digits = trimmed(text_);
            qint64 count = 0;
            const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
            // The whole text must be a number that fits: "12" gives 12, while "12a", an empty text
            // or an overflowing number gives 0.
            playCount_ = status == std::errc() && end == digits.data() + digits.size() ? count : 0;
            return;
        }
        case Field::None:
            return;
        }
    }

    // Few kinds exist in a library: each is looked at once.
    bool isAudioKind(const std::string& kind)
    {
        const auto known = kinds_.find(kind);
        if (known != kinds_.end()) {
            return known->second;
        }
        // "MPEG audio file" matches in any letter case, "MPEG-4 video file" does not.
        const bool audio = QString::fromUtf8(kind.data(), qsizetype(kind.size())).toLower().contains(QLatin1String("audio file"));
        kinds_.emplace(kind, audio);
        return audio;
    }

    void countTrack()
    {
        // Only audio tracks with both an artist and an album count. A track with 0 plays still
        // enters its artist in the list.
        if (!artistPresent_ || artist_.empty() || !albumPresent_ || !kindPresent_ || !kindIsAudio_) {
            return;
        }
        // Tracks of one artist repeat the same text: it is counted under that text here and
        // normalised once per text afterwards.
        const auto found = spellingIndex_.find(artist_);
        if (found != spellingIndex_.end()) {
            Spelling& spelling = spellings_[found->second];
            spelling.playCount = saturatingAdd(spelling.playCount, playCount_);
            return;
        }
        // The index is the size before the push, so this line must come first. Positions are
        // stored because pointers would dangle when the vector grows.
        spellingIndex_.emplace(artist_, spellings_.size());
        spellings_.push_back(Spelling{artist_, playCount_});
    }

    QIODevice* device_ = nullptr;
    bool readFailed_ = false;
    xmlParserCtxtPtr context_ = nullptr;
    int depth_ = 0;
    bool sawRoot_ = false;
    bool failed_ = false;
    bool done_ = false;
    QString message_;

    bool collecting_ = false;
    std::string text_;

    bool rootKeyIsTracks_ = false;
    bool inTracks_ = false;
    bool inTrack_ = false;
    bool keyElement_ = false;
    Field field_ = Field::None;
    Field valueField_ = Field::None;

    std::string artist_;
    bool artistPresent_ = false;
    bool albumPresent_ = false;
    bool kindPresent_ = false;
    bool kindIsAudio_ = false;
    qint64 playCount_ = 0;

    std::unordered_map<std::string, bool> kinds_;
    std::unordered_map<std::string, std::size_t> spellingIndex_;
    std::vector<Spelling> spellings_;
};

// Gathers what is known of one normalised name. With "The Foos" at 5 plays and "foos" at 3, the
// name is "foos", the total 8 and the spelling chosen later "The Foos".
struct NameTotals {
    QString name;
    qint64 total = 0;
    // The spellings met, trimmed, with their own totals, in the order met.
    QList<std::pair<QString, qint64>> spellings;
};

} // namespace

QString MusicLibraryReader::defaultLibraryPath()
{
    return QDir::homePath() + QStringLiteral("/Music/iTunes/iTunes Music Library.xml");
}

std::optional<QList<LibraryArtist>> MusicLibraryReader::artistsByPlayCount(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return std::nullopt;
    }
    return artistsByPlayCount(&file, error);
}

std::optional<QList<LibraryArtist>> MusicLibraryReader::artistsByPlayCount(QIODevice* device, QString* error)
{
    LibraryScanner scanner;
    if (!scanner.feed(device, error)) {
        return std::nullopt;
    }

    std::vector<NameTotals> names;
    QHash<QString, std::size_t> nameIndex;
    for (const LibraryScanner::Spelling& raw : scanner.spellings()) {
        const QString text = QString::fromUtf8(raw.raw.data(), qsizetype(raw.raw.size()));
        const QString name = prepareArtistName(text);
        // A name made up of removed characters alone, such as "...", leaves nothing to group by.
        if (name.isEmpty()) {
            continue;
        }
        auto found = nameIndex.constFind(name);
        if (found == nameIndex.cend()) {
            found = nameIndex.insert(name, names.size());
            names.push_back(NameTotals{name, 0, {}});
        }
        NameTotals& totals = names[found.value()];
        totals.total = saturatingAdd(totals.total, raw.playCount);
        const QString spelling = text.trimmed();
        // Raw texts that differ only in surrounding blanks become the same spelling here, so their
        // counts are added together.
        auto same = std::find_if(totals.spellings.begin(), totals.spellings.end(),
            [&](const std::pair<QString, qint64>& entry) { return entry.first == spelling; });
        if (same == totals.spellings.end()) {
            totals.spellings.append({spelling, raw.playCount});
        } else {
            same->second = saturatingAdd(same->second, raw.playCount);
        }
    }

    // The stable sort keeps artists with equal totals in the order the file first named them.
    std::stable_sort(names.begin(), names.end(), [](const NameTotals& a, const NameTotals& b) { return a.total > b.total; });
    QList<LibraryArtist> artists;
    artists.reserve(qsizetype(names.size()));
    for (const NameTotals& totals : names) {
        // The most played spelling; the first met of equals.
        const auto best = std::max_element(totals.spellings.cbegin(), totals.spellings.cend(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
        // There is a best spelling for each name, since the loop above adds one in the same pass
        // that creates the entry.
        artists.append(LibraryArtist{totals.name, best->first, totals.total});
    }
    return artists;
}

QStringList MusicLibraryReader::namesToSearch(const QList<LibraryArtist>& artists)
{
    QStringList names;
    for (const LibraryArtist& artist : artists) {
        if (names.size() == searchLimit) {
            break;
        }
        names.append(artist.spelling);
    }
    // The fixed name goes in only if at least two library names will follow it; were the index 3,
    // five names would be needed. It is added after the cut, so the result can be one longer than
    // searchLimit.
    if (names.size() >= fixedArtistIndex + 2) {
        names.insert(fixedArtistIndex, fixedArtistName);
    }
    return names;
}

QString MusicLibraryReader::prepareArtistName(const QString& name)
{
    // Punctuation, case and outer blanks go first, so that they cannot hide the article: a quoted
    // "The Foo's" becomes "the foos", then "foos". A bare "The" stays "the", because trimming
    // removes the blank the test looks for.
    QString prepared = stringByRemovingCharactersInSet(name, QStringLiteral(".,'\"")).toLower().trimmed();
    if (prepared.startsWith(QLatin1String("the "))) {
        prepared.remove(0, 4);
    }
    return prepared.toLower();
}

} // namespace lumora

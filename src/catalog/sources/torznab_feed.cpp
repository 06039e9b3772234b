/*
 * Turns a Torznab RSS answer into a TorznabFeed in one pass. parseTorznabFeed checks the root,
 * then for each unprefixed <item> readItem gathers raw strings into a RawItem and checkItem turns
 * them into a TorznabItem. A problem with one item is an ItemFault, which drops only that item and
 * adds a reason line. Problems with the whole answer are TorznabError, raised through TorznabXml.
 * Kept items are unique by info-hash, or by torrent URL when they have none, and no more than
 * maxFeedItems are kept.
 */
#include "catalog/sources/torznab_feed.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

#include <QDateTime>

#include "catalog/sources/magnet_link.h"
#include "catalog/sources/torznab_error.h"
#include "catalog/sources/torznab_xml.h"

namespace velmor::catalog {
namespace {

constexpr std::size_t maxUrlBytes = 8192;
constexpr std::size_t maxFieldBytes = 256;
constexpr std::size_t titleInReasonBytes = 80;

// A fault of one item: it is left out and the reason reported.
struct ItemFault {
    std::string reason;
};

std::string_view trimmed(std::string_view text)
{
    // Only ASCII space, tab, CR and LF are trimmed.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::int64_t wholeNumber(std::string_view text, const char* field)
{
    text = trimmed(text);
    std::int64_t value = 0;
    // from_chars refuses a leading '+' and values beyond int64. The end check refuses trailing
    // text such as "12abc", and "-5" parses but is refused below as negative.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw ItemFault{std::string(field) + " is not a whole number"};
    if (value < 0)
        throw ItemFault{std::string(field) + " is negative"};
    return value;
}

bool isWebUrl(std::string_view url)
{
    if (url.size() > maxUrlBytes)
        return false;
    // The scheme must be lower-case. Any control byte, space or DEL refuses the URL, while bytes
    // from 0x80 up pass.
    const bool scheme = url.starts_with("http://") || url.starts_with("https://");
    return scheme && std::none_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
    });
}

std::string field(std::string_view text, const char* name, std::size_t limit = maxFieldBytes)
{
    text = trimmed(text);
    if (text.size() > limit)
        throw ItemFault{std::string(name) + " is longer than " + std::to_string(limit) + " bytes"};
    return std::string(text);
}

// "tt0133093", "0133093" or "133093" as "tt0133093"; "" for 0 (no id).
std::string imdbId(std::string_view text)
{
    // "tt0133093" loses its prefix, parses as 133093 and is padded back to seven digits. Ids of
    // eight digits stay unpadded. A rest such as "ttabc" fails the whole item.
    text = trimmed(text);
    if (text.starts_with("tt"))
        text.remove_prefix(2);
    const std::int64_t number = wholeNumber(text, "imdb");
    if (number == 0)
        return {};
    std::string digits = std::to_string(number);
    if (digits.size() < 7)
        digits.insert(0, 7 - digits.size(), '0');
    return "tt" + digits;
}


// The raw fields of one <item>, checked once it is read whole.
struct RawItem {
    std::string title;
    std::string link;
    std::string comments;
    std::string guid;
    std::string enclosureUrl;
    // These optionals tell an absent field from an empty one: a size that is present but empty
    // fails the item, while an absent one leaves 0.
    std::optional<std::string> size, enclosureLength, pubDate;
    std::optional<std::string> seeders, leechers, peers, magnetUrl, infoHash, imdb, tmdb;
    std::vector<std::string> categories;
};

void readAttr(const QXmlStreamAttributes& attrs, RawItem& raw)
{
    // Names are compared lower-cased and values taken as they stand. A repeated attribute
    // overwrites the earlier one, except category, which adds another entry.
    const QString name = attrs.value(QLatin1StringView("name")).toString().toLower();
    std::string value = attrs.value(QLatin1StringView("value")).toString().toStdString();
    if (name == u"seeders")
        raw.seeders = std::move(value);
    else if (name == u"leechers")
        raw.leechers = std::move(value);
    else if (name == u"peers")
        raw.peers = std::move(value);
    else if (name == u"size")
        raw.size = std::move(value);
    else if (name == u"magneturl")
        raw.magnetUrl = std::move(value);
    else if (name == u"infohash")
        raw.infoHash = std::move(value);
    else if (name == u"category")
        raw.categories.push_back(std::move(value));
    else if (name == u"imdb" || name == u"imdbid")
        raw.imdb = std::move(value);
    else if (name == u"tmdbid")
        raw.tmdb = std::move(value);
}

RawItem readItem(TorznabXml& xml)
{
    RawItem raw;
    const int itemDepth = xml.depth();
    // Stops at the first token whose depth is below the item's own, so its children, and nothing
    // after it, belong to this item.
    while (xml.next() && xml.depth() >= itemDepth) {
        if (!xml.isStart())
            continue;
        const QStringView name = xml.name();
        // An attr with any prefix is taken as a Torznab attribute. Other prefixed elements are
        // skipped whole, so their children are not read as RSS fields.
        if (name == u"attr" && !xml.prefix().isEmpty()) {
            readAttr(xml.attributes(), raw);
            xml.skip();
        } else if (name == u"enclosure" && xml.prefix().isEmpty()) {
            const auto attrs = xml.attributes();
            raw.enclosureUrl = attrs.value(QLatin1StringView("url")).toString().toStdString();
            if (attrs.hasAttribute(QLatin1StringView("length")))
                raw.enclosureLength = attrs.value(QLatin1StringView("length")).toString().toStdString();
            xml.skip();
        } else if (!xml.prefix().isEmpty()) {
            xml.skip();
        } else if (name == u"title") {
            raw.title = xml.text();
        } else if (name == u"link") {
            raw.link = xml.text();
        } else if (name == u"comments") {
            raw.comments = xml.text();
        } else if (name == u"guid") {
            raw.guid = xml.text();
        } else if (name == u"size") {
            // The RSS size element and the size attribute share one slot, so whichever comes later
            // wins.
            raw.size = xml.text();
        } else if (name == u"pubDate") {
            raw.pubDate = xml.text();
        } else if (name == u"category") {
            raw.categories.push_back(xml.text());
        } else {
            xml.skip();
        }
    }
    return raw;
}

TorznabItem checkItem(const RawItem& raw)
{
    TorznabItem item;
    // Titles are bounded by maxTitleBytes rather than the 256 bytes of other fields.
    item.title = field(raw.title, "title", maxTitleBytes);
    if (item.title.empty())
        throw ItemFault{"has no title"};

    // The magnet link: the magneturl attribute, else a link or enclosure that is one.
    std::string magnet;
    bool promised = false;
    // A magneturl attribute, even an empty one, promises a magnet link. One without an info-hash
    // therefore fails the item instead of falling back to the links.
    if (raw.magnetUrl) {
        magnet = std::string(trimmed(*raw.magnetUrl));
        promised = true;
    } else {
        for (const std::string* candidate : {&raw.enclosureUrl, &raw.link}) {
            if (trimmed(*candidate).starts_with("magnet:")) {
                magnet = std::string(trimmed(*candidate));
                promised = true;
                break;
            }
        }
    }
    if (promised) {
        const auto hash = magnetInfoHash(magnet);
        if (!hash)
            throw ItemFault{"magneturl is not a magnet link with an info-hash"};
        item.magnet = magnet;
        item.infoHash = *hash;
    }
    if (raw.infoHash) {
        const auto hash = normaliseInfoHash(trimmed(*raw.infoHash));
        if (!hash)
            throw ItemFault{"infohash is not 40 hex digits or 32 base32 letters"};
        // The two hashes are compared only when their lengths match; otherwise the magnet link's
        // hash is kept. The infohash attribute is used alone when no magnet link gave a hash.
        if (!item.infoHash.empty() && item.infoHash.size() == hash->size() && item.infoHash != *hash)
            throw ItemFault{"infohash differs from the magnet link's"};
        if (item.infoHash.empty())
            item.infoHash = *hash;
    }

    for (const std::string* candidate : {&raw.enclosureUrl, &raw.link}) {
        const std::string_view url = trimmed(*candidate);
        if (isWebUrl(url)) {
            item.torrentUrl = url;
            break;
        }
    }
    // Since a magnet link is kept only with its hash, an item without an info-hash always has a
    // torrentUrl here, and the feed loop relies on that to find repeats.
    if (item.magnet.empty() && item.torrentUrl.empty())
        throw ItemFault{"has neither a magnet link nor an http(s) link to its torrent"};
    for (const std::string* candidate : {&raw.comments, &raw.guid}) {
        const std::string_view url = trimmed(*candidate);
        // A page equal to the download address is not taken, so a guid that repeats the torrent
        // link is not offered as the details page.
        if (isWebUrl(url) && url != item.torrentUrl) {
            item.detailsUrl = url;
            break;
        }
    }

    if (raw.size)
        item.sizeBytes = wholeNumber(*raw.size, "size");
    else if (raw.enclosureLength)
        item.sizeBytes = wholeNumber(*raw.enclosureLength, "enclosure length");
    // Seeders are read first because the peers fallback subtracts them: peers 10 with 4 seeders
    // gives 6 leechers, and 12 seeders clamp the result to 0.
    if (raw.seeders)
        item.seeders = wholeNumber(*raw.seeders, "seeders");
    // Torznab's peers counts seeders and leechers together.
    if (raw.leechers)
        item.leechers = wholeNumber(*raw.leechers, "leechers");
    else if (raw.peers)
        item.leechers = std::max<std::int64_t>(0, wholeNumber(*raw.peers, "peers") - item.seeders);
    // Ids above 999999 fail the item. Repeats are dropped and first order kept, so 2000, 2040,
    // 2000 gives 2000, 2040.
    for (const std::string& text : raw.categories) {
        const std::int64_t id = wholeNumber(text, "category");
        if (id > 999999)
            throw ItemFault{"category is out of range"};
        if (std::find(item.categories.begin(), item.categories.end(), id) == item.categories.end())
            item.categories.push_back(static_cast<int>(id));
    }
    if (raw.imdb)
        item.imdbId = imdbId(*raw.imdb);
    if (raw.tmdb)
        item.tmdbId = wholeNumber(*raw.tmdb, "tmdbid");
    // A blank pubDate counts as none. A present one is bounded to 256 bytes and must parse as an
    // RFC 2822 date.
    if (raw.pubDate && !trimmed(*raw.pubDate).empty()) {
        const QDateTime date = QDateTime::fromString(QString::fromStdString(field(*raw.pubDate, "pubDate")).trimmed(), Qt::RFC2822Date);
        if (!date.isValid())
            throw ItemFault{"pubDate is not an RFC 822 date"};
        item.publishedMs = date.toMSecsSinceEpoch();
    }
    return item;
}

} // namespace

std::string reasonTitle(std::string title)
{
    // Control bytes become spaces so the reason stays on one line.
    for (char& c : title) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    if (title.size() <= titleInReasonBytes)
        return title;
    std::size_t cut = titleInReasonBytes;
    // Backs off over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a lead byte. If
    // byte 80 continues a two-byte character begun at byte 79, then 79 bytes are kept.
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80)
        --cut;
    return title.substr(0, cut) + "…";
}

TorznabFeed parseTorznabFeed(std::string_view body)
{
    TorznabXml xml(body, "feed");
    if (!xml.next())
        xml.fail("is empty");
    xml.throwIfIndexerError();
    if (xml.name() != u"rss")
        xml.fail("is not RSS: its root element is <" + xml.name().toString().toStdString() + ">");

    TorznabFeed feed;
    std::set<std::string> hashes;
    std::set<std::string> torrentUrls;
    std::size_t index = 0;
    std::size_t overflow = 0;
    while (xml.next()) {
        if (!xml.isStart() || xml.name() != u"item" || !xml.prefix().isEmpty())
            continue;
        // Counts every <item>, whether kept, faulted or beyond the cap, so a reason line names the
        // item's place in the feed.
        ++index;
        const RawItem raw = readItem(xml);
        // Items past maxFeedItems are only counted, then reported together in one line at the end.
        if (feed.items.size() >= maxFeedItems) {
            ++overflow;
            continue;
        }
        try {
            TorznabItem item = checkItem(raw);
            const bool seen = item.infoHash.empty() ? !torrentUrls.insert(item.torrentUrl).second
                                                    : !hashes.insert(item.infoHash).second;
            if (seen)
                throw ItemFault{"repeats the torrent of an earlier item"};
            feed.items.push_back(std::move(item));
        } catch (const ItemFault& fault) {
            // The reason quotes the raw title, because a faulted item has no checked one.
            feed.skipped.push_back("item " + std::to_string(index) + " \"" + reasonTitle(std::string(trimmed(raw.title)))
                                   + "\": " + fault.reason);
        }
    }
    if (overflow > 0)
        feed.skipped.push_back(std::to_string(overflow) + " items after the first " + std::to_string(maxFeedItems));
    return feed;
}

} // namespace velmor::catalog

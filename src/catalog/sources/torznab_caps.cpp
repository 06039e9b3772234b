/*
 * Reads an indexer's t=caps answer into TorznabCaps in one pass of TorznabXml. The root must be
 * <caps>; after it, each start element is matched by name, and end elements matter only to close a
 * <category>. The server title, the limits and the three search modes come from attributes.
 * Categories and their subcats are flattened into one list whose parentId is taken from the
 * enclosing <category>. Names are simplified and cut, and the list is capped, so an oversized
 * answer stays bounded.
 */
#include "catalog/sources/torznab_caps.h"

#include <algorithm>

#include "catalog/sources/torznab_error.h"
#include "catalog/sources/torznab_xml.h"

namespace velmor::catalog {
namespace {

constexpr qsizetype maxNameChars = 200;
constexpr std::size_t maxCategories = 2000;

// A missing attribute reads as empty, which toInt refuses, so it is reported through xml.fail just
// like a malformed or negative one.
int number(TorznabXml& xml, const QXmlStreamAttributes& attrs, QLatin1StringView name)
{
    bool ok = false;
    const int value = attrs.value(name).toInt(&ok);
    if (!ok || value < 0)
        xml.fail("has <" + xml.name().toString().toStdString() + "> whose " + std::string(name.data(), static_cast<std::size_t>(name.size()))
                 + " is not a whole number");
    return value;
}

std::string boundedName(const QXmlStreamAttributes& attrs)
{
    return attrs.value(QLatin1StringView("name")).toString().simplified().left(maxNameChars).toStdString();
}

TorznabCaps::SearchMode searchMode(const QXmlStreamAttributes& attrs)
{
    TorznabCaps::SearchMode mode;
    // Only the exact value "yes" makes a mode available. Parameters are split on commas, trimmed,
    // cut to maxNameChars and emptied ones dropped, so "q, season,,imdbid" gives q, season and
    // imdbid.
    mode.available = attrs.value(QLatin1StringView("available")) == u"yes";
    for (const auto& part : attrs.value(QLatin1StringView("supportedParams")).split(u',', Qt::SkipEmptyParts)) {
        const QString param = part.trimmed().toString().left(maxNameChars);
        if (!param.isEmpty())
            mode.params.push_back(param.toStdString());
    }
    return mode;
}

} // namespace

bool TorznabCaps::SearchMode::supports(std::string_view param) const
{
    // An unavailable mode supports nothing, even the parameters it lists.
    return available && std::find(params.begin(), params.end(), param) != params.end();
}

TorznabCaps parseTorznabCaps(std::string_view body)
{
    TorznabXml xml(body, "capabilities");
    if (!xml.next())
        xml.fail("are empty");
    xml.throwIfIndexerError();
    if (xml.name() != u"caps")
        xml.fail("are not a <caps> document: the root element is <" + xml.name().toString().toStdString() + ">");

    TorznabCaps caps;
    // Holds the id of the open <category>. Its end tag resets this to 0, so a <subcat> outside any
    // category is stored as top-level.
    int parent = 0;
    while (xml.next()) {
        if (xml.isEnd()) {
            if (xml.name() == u"category")
                parent = 0;
            continue;
        }
        const QStringView name = xml.name();
        const auto attrs = xml.attributes();
        if (name == u"server") {
            caps.serverTitle = attrs.value(QLatin1StringView("title")).toString().simplified().left(maxNameChars).toStdString();
        } else if (name == u"limits") {
            if (attrs.hasAttribute(QLatin1StringView("max")))
                caps.limitMax = number(xml, attrs, QLatin1StringView("max"));
            if (attrs.hasAttribute(QLatin1StringView("default")))
                caps.limitDefault = number(xml, attrs, QLatin1StringView("default"));
        } else if (name == u"search") {
            caps.search = searchMode(attrs);
        } else if (name == u"tv-search") {
            caps.tvSearch = searchMode(attrs);
        } else if (name == u"movie-search") {
            caps.movieSearch = searchMode(attrs);
        } else if ((name == u"category" || name == u"subcat") && caps.categories.size() < maxCategories) {
            const int id = number(xml, attrs, QLatin1StringView("id"));
            caps.categories.push_back({id, boundedName(attrs), name == u"subcat" ? parent : 0});
            if (name == u"category")
                parent = id;
        }
    }
    return caps;
}

} // namespace velmor::catalog

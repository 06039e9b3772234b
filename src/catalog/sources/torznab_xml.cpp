/*
 * Wraps QXmlStreamReader so a parser can walk an indexer's answer element by element while every
 * token is checked. next() stops only at start and end elements and keeps m_depth in step with
 * them. text() and skip() consume an element and leave the depth as next() would. Any rejected
 * token or reader error goes through fail(), which throws TorznabError naming the document and the
 * line.
 */
#include "catalog/sources/torznab_xml.h"

#include "catalog/sources/torznab_error.h"

namespace velmor::catalog {
namespace {

// A feed nests rss > channel > item > torznab:attr; caps nest one level more.
constexpr int maxDepth = 16;
// Longer indexer error descriptions are cut to this many characters, plus an ellipsis.
constexpr qsizetype maxDescriptionChars = 200;

} // namespace

TorznabXml::TorznabXml(std::string_view body, std::string document)
    : m_body(body.data(), static_cast<qsizetype>(body.size())), m_xml(m_body), m_document(std::move(document))
{
}

void TorznabXml::fail(const std::string& reason) const
{
    throw TorznabError("the " + m_document + " " + reason + " (line " + std::to_string(m_xml.lineNumber()) + ")");
}

// fail() never returns, so no case falls through to the next.
void TorznabXml::checkToken()
{
    switch (m_xml.tokenType()) {
    case QXmlStreamReader::DTD:
        fail("declares a DTD, which a Torznab answer never needs");
    case QXmlStreamReader::EntityReference:
        fail("refers to an undeclared entity");
    case QXmlStreamReader::Invalid:
        // A premature end before any start element means an empty body; after one, it means a
        // truncated document.
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            fail(m_started ? "ends before its last element is closed" : "is empty");
        fail("is not well-formed XML: " + m_xml.errorString().toStdString());
    default:
        break;
    }
}

bool TorznabXml::next()
{
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        checkToken();
        if (m_xml.isStartElement()) {
            m_started = true;
            if (++m_depth > maxDepth)
                fail("nests elements deeper than " + std::to_string(maxDepth));
            return true;
        }
        if (m_xml.isEndElement()) {
            --m_depth;
            return true;
        }
    }
    return false;
}

std::string TorznabXml::text()
{
    const QString value = m_xml.readElementText();
    if (m_xml.hasError())
        checkToken();
    // readElementText consumes the end element, which next() never sees, so the depth step for it
    // is taken here.
    --m_depth;
    return value.toStdString();
}

void TorznabXml::skip()
{
    // Example: from a start element at depth 3, reading runs until an end element brings the depth
    // to 2, which is the close of this element.
    const int depth = m_depth;
    while (m_depth >= depth && next()) {
    }
}

void TorznabXml::throwIfIndexerError()
{
    if (!m_xml.isStartElement() || m_xml.name() != u"error")
        return;
    const auto attrs = m_xml.attributes();
    bool numeric = false;
    // A missing or non-numeric code gives 0 as the error's code and "without a code" in the
    // message.
    const int code = attrs.value(QLatin1StringView("code")).toInt(&numeric);
    QString description = attrs.value(QLatin1StringView("description")).toString().simplified();
    if (description.size() > maxDescriptionChars)
        description = description.left(maxDescriptionChars) + u'…';
    throw TorznabError("the indexer answered error " + (numeric ? std::to_string(code) : std::string("without a code"))
                           + (description.isEmpty() ? std::string() : ": " + description.toStdString()),
                       numeric ? code : 0);
}

} // namespace velmor::catalog

#pragma once

#include <string>
#include <string_view>

#include <QByteArray>
#include <QXmlStreamReader>

namespace velmor::catalog {

// QXmlStreamReader over an indexer's answer, refusing what a Torznab answer never holds:
// a DTD (entity expansion bombs, external entities), entity references it cannot resolve and
// elements nested deeper than a feed nests them. Every fault throws TorznabError naming
// `document` ("feed", "capabilities") and the line.
class TorznabXml {
public:
    TorznabXml(std::string_view body, std::string document);

    // The next start or end element; false at the end of the document.
    bool next();
    bool isStart() const { return m_xml.isStartElement(); }
    bool isEnd() const { return m_xml.isEndElement(); }
    QStringView name() const { return m_xml.name(); }
    QStringView prefix() const { return m_xml.prefix(); }
    int depth() const { return m_depth; }
    QXmlStreamAttributes attributes() const { return m_xml.attributes(); }

    // The text of the current element (which must hold no elements), and the reader on its end.
    std::string text();
    // Skips the current element with all it holds.
    void skip();

    // A root of <error code="…" description="…"/>: throws the indexer's error as TorznabError.
    void throwIfIndexerError();

    [[noreturn]] void fail(const std::string& reason) const;

private:
    void checkToken();

    QByteArray m_body;
    QXmlStreamReader m_xml;
    std::string m_document;
    int m_depth = 0;
    bool m_started = false;
};

} // namespace velmor::catalog

#pragma once

#include <stdexcept>
#include <string>

namespace velmor::catalog {

// A Torznab answer that cannot be used as a whole: not XML, not a feed, a DTD, an error the
// indexer reports. what() is one line that names no key and no address with a key in it.
class TorznabError : public std::runtime_error {
public:
    explicit TorznabError(const std::string& reason, int indexerCode = 0)
        : std::runtime_error(reason), m_indexerCode(indexerCode)
    {
    }

    // The code of the indexer's <error> element (100 for wrong credentials), 0 for other faults.
    int indexerCode() const { return m_indexerCode; }

private:
    int m_indexerCode;
};

} // namespace velmor::catalog

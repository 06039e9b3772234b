/*
 * Maps a query's sort name to a SortKey; an unknown or empty name falls back to Seeds.
 */
#include "catalog/store/catalog_store.h"

namespace velmor::catalog {

SortKey sortKeyFromText(std::string_view text)
{
    if (text == "date")
        return SortKey::Date;
    if (text == "size")
        return SortKey::Size;
    if (text == "leech")
        return SortKey::Leech;
    return SortKey::Seeds;
}

} // namespace velmor::catalog

#include "catalog/store/sqlite_search.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "catalog/text_fold.h"

namespace velmor::catalog {
namespace {

std::string_view trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::size_t characterCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

const char* orderBy(SortKey sort)
{
    switch (sort) {
    case SortKey::Date: return " ORDER BY records.date_ms DESC, records.id";
    case SortKey::Size: return " ORDER BY records.size_mb DESC, records.id";
    case SortKey::Leech: return " ORDER BY records.leechers DESC, records.id";
    case SortKey::Seeds: break;
    }
    return " ORDER BY records.seeders DESC, records.id";
}

// One FTS5 phrase: the whole text, quotes doubled, so every character is matched literally.
std::string phrase(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string searchRecords(SqliteConnection& db, const StoreQuery& query)
{
    const std::string needle = foldForSearch(trim(query.text));
    const bool byCategory = !query.category.empty();

    // The SQL text is put together from the constants above only; the query's values are bound.
    // The ids are found and sorted first, on the narrow rows; then only their answers are read.
    std::string sql = "SELECT records.id FROM records";
    if (needle.empty()) {
        if (byCategory)
            sql += " WHERE records.category = ?1";
    } else if (characterCount(needle) >= 3) {
        sql += " JOIN records_text ON records_text.rowid = records.id"
               " WHERE records_text MATCH ?2 AND (?1 = '' OR records.category = ?1)";
    } else {
        // A whole-table scan in file order: walking a sort index instead would look up every
        // row by id when few titles match, several times slower.
        sql = "SELECT records.id FROM records NOT INDEXED"
              " WHERE instr(records.search_text, ?2) > 0 AND (?1 = '' OR records.category = ?1)";
    }
    sql += orderBy(query.sort);
    sql += " LIMIT ?3";

    SqliteStatement hits = db.prepare(sql);
    hits.bind(1, query.category);
    if (!needle.empty())
        hits.bind(2, characterCount(needle) >= 3 ? phrase(needle) : needle);
    hits.bind(3, static_cast<std::int64_t>(query.limit));
    std::vector<std::int64_t> ids;
    while (hits.step())
        ids.push_back(hits.integer(0));

    std::string body = "{\"results\":[";
    SqliteStatement answer = db.prepare("SELECT answer FROM record_answers WHERE id = ?1");
    for (const std::int64_t id : ids) {
        answer.bind(1, id);
        if (answer.step()) {
            if (body.back() != '[')
                body += ',';
            body += answer.text(0);
        }
        answer.reset();
    }
    body += "]}";
    return body;
}

} // namespace velmor::catalog

/*
 * Builds the admin site's HTML pages as strings: the login page and the main page assembled from
 * an AdminView, with its sources table, forms for adding sources, the TMDB key, search and logout.
 * Every outside text passes through escapeHtml before it is placed in an element or a
 * double-quoted attribute. Each POST form on the main page carries the view's form token as a
 * hidden form_token field, and the search answer is parsed as JSON only to draw a summary table.
 * The style is inlined into every page by head.
 */
#include "catalog/admin/admin_html.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace velmor::catalog {
namespace {

// Small, readable on a phone, no scripts and nothing fetched from elsewhere.
constexpr std::string_view style = R"css(
body{font-family:system-ui,sans-serif;margin:0 auto;max-width:56rem;padding:1rem;background:#111;color:#eee}
h1{font-size:1.4rem}h2{font-size:1.1rem;margin-top:2rem}
table{border-collapse:collapse;width:100%}td,th{border-bottom:1px solid #333;padding:.4rem;text-align:left;vertical-align:top}
input{font:inherit;padding:.4rem;margin:.2rem 0;width:100%;box-sizing:border-box;background:#222;color:#eee;border:1px solid #555}
button{font:inherit;padding:.4rem .8rem;margin:.2rem 0;background:#2a6;color:#fff;border:0;cursor:pointer}
button.danger{background:#a33}form.inline{display:inline}
.message{padding:.6rem;background:#253;border-left:4px solid #2a6}.error{background:#422;border-left-color:#c44}
.muted{color:#999}td{overflow-wrap:anywhere}
@media(max-width:40rem){th{display:none}tr{display:block;border-bottom:1px solid #333;padding:.4rem 0}
td{display:block;border:0;padding:.15rem .4rem}}
)css";

// Opens the document with the escaped title and the inline style and leaves <body> open; each page
// appends its content and closes </body></html> itself.
std::string head(std::string_view title)
{
    return "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
           + escapeHtml(title) + "</title><style>" + std::string(style) + "</style></head><body>";
}

std::string hiddenToken(const std::string& token)
{
    return "<input type=\"hidden\" name=\"form_token\" value=\"" + escapeHtml(token) + "\">";
}

// Takes milliseconds since the Unix epoch; 0 or less means no import yet. Example: 86400000 ms is
// 86400 s, shown as "1970-01-02 00:00 UTC".
std::string timeText(std::int64_t ms)
{
    if (ms <= 0)
        return "ещё не было";
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

// Builds three cells: name with address, last import, and actions. The test form appears for every
// source, the remove form only for sources not from the configuration file; both post the source
// name and the form token.
std::string sourceRow(const AdminSource& source, const std::string& token)
{
    std::string row = "<tr><td><b>" + escapeHtml(source.name) + "</b><br><span class=\"muted\">"
                      + escapeHtml(source.torznab) + "</span></td><td>" + timeText(source.status.lastImportMs);
    // The release count is shown only after an import has happened, since before that it has no
    // meaning.
    if (source.status.lastImportMs > 0)
        row += "<br>раздач: " + std::to_string(source.status.releaseCount);
    if (!source.status.error.empty())
        row += "<br><span class=\"error\">" + escapeHtml(source.status.error) + "</span>";
    row += "</td><td><form class=\"inline\" method=\"post\" action=\"/admin/sources/test\">" + hiddenToken(token)
           + "<input type=\"hidden\" name=\"name\" value=\"" + escapeHtml(source.name)
           + "\"><button type=\"submit\">Проверить</button></form>";
    if (source.fromConfiguration)
        row += "<br><span class=\"muted\">из файла настроек</span>";
    else
        row += " <form class=\"inline\" method=\"post\" action=\"/admin/sources/remove\">" + hiddenToken(token)
               + "<input type=\"hidden\" name=\"name\" value=\"" + escapeHtml(source.name)
               + "\"><button class=\"danger\" type=\"submit\">Удалить</button></form>";
    return row + "</td></tr>";
}

std::string searchResults(const std::string& answer)
{
    // Parsing without exceptions: invalid JSON yields a discarded value that is not an object, so
    // it falls into the error paragraph below rather than throwing.
    const auto json = nlohmann::json::parse(answer, nullptr, false);
    if (!json.is_object() || !json.contains("results") || !json["results"].is_array())
        return "<p class=\"message error\">Ответ поиска не прочитан</p>";
    const auto& results = json["results"];
    if (results.empty())
        return "<p class=\"muted\">Ничего не найдено</p>";
    std::string html = "<p class=\"muted\">Найдено: " + std::to_string(results.size()) + "</p><table>"
                       "<tr><th>Название</th><th>Категория</th><th>Варианты</th><th>Постер</th></tr>";
    for (const auto& record : results) {
        // Entries that are not objects are skipped without a row.
        if (!record.is_object())
            continue;
        // A missing or non-string field reads as "", which escapes to nothing and makes the poster
        // column say there is none.
        const auto text = [&](const char* key) {
            return record.contains(key) && record[key].is_string() ? record[key].get<std::string>() : std::string();
        };
        const std::size_t variants = record.contains("variants") && record["variants"].is_array()
                                         ? record["variants"].size() : 0;
        html += "<tr><td>" + escapeHtml(text("title")) + "</td><td>" + escapeHtml(text("category")) + "</td><td>"
                + "вариантов: " + std::to_string(variants) + "</td><td>"
                + (text("poster_url").empty() ? "без постера" : "с постером")
                + "</td></tr>";
    }
    return html + "</table>";
}

} // namespace

// Replaces the five characters that can end an element or a quoted attribute; everything else,
// including UTF-8 bytes, is copied. Example: a<"b' becomes a&lt;&quot;b&#39;. The reserve is only
// a starting size, since each replacement grows the output.
std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A non-empty message is shown in the error style; the login form carries no form token, because
// there is no session cookie yet to derive one from.
std::string loginHtml(const std::string& message)
{
    std::string html = head("VELMOR — каталог") + "<h1>Каталог VELMOR</h1>";
    if (!message.empty())
        html += "<p class=\"message error\">" + escapeHtml(message) + "</p>";
    return html + "<form method=\"post\" action=\"/admin/login\"><label>Пароль"
                  "<input type=\"password\" name=\"password\" autocomplete=\"current-password\" autofocus></label>"
                  "<button type=\"submit\">Войти</button></form></body></html>";
}

std::string adminHtml(const AdminView& view)
{
    std::string html = head("VELMOR — каталог") + "<h1>Каталог VELMOR</h1>";
    // The id "message" lets the result of the last action be found on the page; the error class is
    // added only when messageIsError is set.
    if (!view.message.empty())
        html += std::string("<p class=\"message") + (view.messageIsError ? " error" : "") + "\" id=\"message\">"
                + escapeHtml(view.message) + "</p>";

    html += "<h2>Источники</h2><table id=\"sources\"><tr><th>Источник</th><th>Последний импорт</th><th></th></tr>";
    for (const AdminSource& source : view.sources)
        html += sourceRow(source, view.formToken);
    // One placeholder row spanning the table's three columns keeps the table from being empty.
    if (view.sources.empty())
        html += "<tr><td colspan=\"3\" class=\"muted\">Источников нет</td></tr>";
    html += "</table>";

    html += "<h2>Добавить источник</h2><form method=\"post\" action=\"/admin/sources/add\" id=\"add-source\">"
            + hiddenToken(view.formToken)
            + "<label>Имя<input name=\"name\" required maxlength=\"64\"></label>"
              "<label>Адрес Torznab<input name=\"torznab\" type=\"url\" required placeholder=\"http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api\"></label>"
              "<label>Ключ API<input name=\"apikey\" type=\"password\" autocomplete=\"off\"></label>"
              "<button type=\"submit\">Добавить</button></form>";

    html += "<h2>TMDB</h2><p>" + std::string(view.tmdbKeySet ? "Ключ задан." : "Ключ не задан: постеров и рейтингов не будет.")
            + "</p><form method=\"post\" action=\"/admin/tmdb\">" + hiddenToken(view.formToken)
            + "<label>Новый ключ TMDB<input name=\"apikey\" type=\"password\" autocomplete=\"off\"></label>"
              "<button type=\"submit\">Сохранить</button></form>";

    // Search uses GET with the query in "q", so the previous text is put back, escaped, into the
    // box; this form carries no token.
    html += "<h2>Поиск</h2><form method=\"get\" action=\"/admin\"><input name=\"q\" value=\"" + escapeHtml(view.query)
            + "\" placeholder=\"Название\"><button type=\"submit\">Найти</button></form>";
    // Results are drawn only when a search was made; an empty answer means none.
    if (!view.searchAnswer.empty())
        html += searchResults(view.searchAnswer);

    html += "<form method=\"post\" action=\"/admin/logout\">" + hiddenToken(view.formToken)
            + "<button type=\"submit\">Выйти</button></form></body></html>";
    return html;
}

} // namespace velmor::catalog

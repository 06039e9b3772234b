/*
 * Checks two Torznab request helpers. torznabRequestUrl appends t=, the query's set fields and the
 * key to an endpoint, and throws std::invalid_argument for the file, ftp, unparsable and hostless
 * endpoints listed. loggableUrl masks key-like query values and drops user info, so that an
 * address can be written to a log. Both tests walk a table of inputs and their expected strings.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "catalog/sources/torznab_request.h"

using velmor::catalog::loggableUrl;
using velmor::catalog::TorznabFunction;
using velmor::catalog::TorznabQuery;
using velmor::catalog::torznabRequestUrl;

TEST(TorznabRequest, BuildsEachFunctionsAddress)
{
    // Every expected address below starts with this endpoint, so each case differs only in the
    // query it appends.
    const QUrl jackett("http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api");
    // The cases show that Caps sends only t and apikey, dropping text and limit, and that text is
    // trimmed before encoding. Categories join with an encoded comma, the order is t, q, cat,
    // limit, offset, imdbid or season, apikey, and an empty key leaves apikey out. A season on a
    // plain search is not sent.
    const struct {
        TorznabQuery query;
        std::string apikey;
        std::string url;
    } cases[] = {
        {{.function = TorznabFunction::Caps, .text = "ignored", .limit = 5}, "k3y",
         "http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api?t=caps&apikey=k3y"},
        {{.text = "  Дюна  ", .categories = {2000, 5000}, .limit = 100, .offset = 200}, "k3y",
         "http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api?t=search&q=%D0%94%D1%8E%D0%BD%D0%B0"
         "&cat=2000%2C5000&limit=100&offset=200&apikey=k3y"},
        // Every reserved character of a query is sent as data, "+" included.
        {{.text = "C++ & Co = #1?", .season = 2}, "",
         "http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api?t=search&q=C%2B%2B%20%26%20Co%20%3D%20%231%3F"},
        {{.function = TorznabFunction::Movie, .text = "Dune", .imdbId = "tt15239678"}, "a+b/c",
         "http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api?t=movie&q=Dune&imdbid=tt15239678&apikey=a%2Bb%2Fc"},
        {{.function = TorznabFunction::TvSearch, .categories = {5000}, .season = 3}, "k",
         "http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api?t=tvsearch&cat=5000&season=3&apikey=k"},
    };
    // FullyEncoded makes the reserved characters of q and apikey show as percent escapes, which is
    // the form the expected strings use.
    for (const auto& c : cases)
        EXPECT_EQ(torznabRequestUrl(jackett, c.query, c.apikey).toString(QUrl::FullyEncoded).toStdString(), c.url);

    // An endpoint's own query items stay in front.
    EXPECT_EQ(torznabRequestUrl(QUrl("https://prowlarr.example/1/api?indexer=7"), {}, "k").toString().toStdString(),
              "https://prowlarr.example/1/api?indexer=7&t=search&apikey=k");
    // Each of these endpoints must throw before any address is built; the streamed text names the
    // one that failed.
    for (const char* bad : {"file:///etc/passwd", "ftp://host/api", "not a url", "http://"})
        EXPECT_THROW(torznabRequestUrl(QUrl(bad), {}, "k"), std::invalid_argument) << bad;
}

// Key names are matched regardless of case and include jackett_apikey and passkey. A valueless key
// such as token still gets =***, user and password are removed, and an address without a query is
// left unchanged.
TEST(TorznabRequest, LoggedAddressesCarryNoKey)
{
    const struct {
        std::string url, logged;
    } cases[] = {
        {"http://127.0.0.1:9117/api?t=search&q=x&apikey=s3cret", "http://127.0.0.1:9117/api?t=search&q=x&apikey=***"},
        {"http://127.0.0.1:9117/dl/home/?jackett_apikey=s3cret&path=abc",
         "http://127.0.0.1:9117/dl/home/?jackett_apikey=***&path=abc"},
        {"https://user:pw@tracker.example/dl?passkey=s3cret&id=1", "https://tracker.example/dl?passkey=***&id=1"},
        {"https://tracker.example/dl?ApiKey=s3cret&token", "https://tracker.example/dl?ApiKey=***&token=***"},
        {"https://tracker.example/t/1", "https://tracker.example/t/1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loggableUrl(QUrl(QString::fromStdString(c.url))).toStdString(), c.logged);
}

/*
 * Tests the catalog service's JSON configuration. parseServiceConfig turns text into a
 * ServiceConfig, given the path of the file it came from, and loadServiceConfig reads that file
 * first. The path names the file in every error and is the base for relative paths such as store,
 * update_manifest and apikey_file. Keys left out keep defaults and keys given are checked. A
 * failure throws ConfigError worded as "FILE: KEY: problem", which must never carry a secret.
 * ConfigFolder gives each test a temporary folder for the files it writes.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "catalog/config/service_config.h"

using velmor::catalog::ConfigError;
using velmor::catalog::loadServiceConfig;
using velmor::catalog::parseServiceConfig;
using velmor::catalog::ServiceConfig;

namespace {

// A folder of its own for the files of one test, removed at its end.
class ConfigFolder {
public:
    // The folder name joins the run's random seed and the test's name, so each test gets a folder
    // of its own.
    ConfigFolder()
        : m_path(std::filesystem::temp_directory_path()
                 / ("velmor-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // Clears anything left at that path before the test writes.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    // Removes the folder with every file the test wrote, also when an assertion ends the test
    // early.
    ~ConfigFolder() { std::filesystem::remove_all(m_path); }

    std::filesystem::path write(const std::string& name, const std::string& text) const
    {
        // Binary mode writes the text byte for byte, so the newlines in key files stay as given.
        std::ofstream(m_path / name, std::ios::binary) << text;
        return m_path / name;
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace

TEST(ServiceConfig, AnEmptyObjectGivesTheDefaults)
{
    // The config text comes from the first argument. The path is used for messages and as the base
    // of relative paths.
    const ServiceConfig config = parseServiceConfig("{}", "/etc/velmor/catalog.json");
    EXPECT_EQ(config.listenHost, "127.0.0.1");
    EXPECT_EQ(config.listenPort, 8091);
    EXPECT_EQ(config.store, "sqlite:/var/lib/velmor/catalog.db");
    EXPECT_EQ(config.refreshMinutes, 30);
    EXPECT_TRUE(config.sources.empty());
    EXPECT_TRUE(config.token.empty());
    EXPECT_TRUE(config.updateManifest.empty());
    EXPECT_TRUE(config.tmdb.apikey.empty());
    EXPECT_EQ(config.tmdb.url, "https://api.themoviedb.org/3");
    EXPECT_EQ(config.tmdb.images, "https://image.tmdb.org/t/p/w342");
    EXPECT_EQ(config.tmdb.language, "ru-RU");

    // The caller's defaults stand for the keys the file leaves out; null is left out.
    ServiceConfig userDefaults;
    userDefaults.store = "sqlite:/home/u/.local/share/velmor/catalog.db";
    // A null value counts as absent, so store comes from userDefaults, not from the built-in
    // default.
    EXPECT_EQ(parseServiceConfig(R"({"store": null})", "/x/c.json", userDefaults).store, userDefaults.store);
}

TEST(ServiceConfig, ReadsEveryKeyWithKeysFromFiles)
{
    ConfigFolder folder;
    // The blanks and newline around the key are trimmed, since the test expects "home-secret".
    folder.write("home.key", "  home-secret\n");
    folder.write("tmdb.key", "tmdb-secret\n");
    // home.key is relative and resolved from the config file's folder. The TMDB key file is given
    // as an absolute path.
    const auto file = folder.write("catalog.json", R"({
      "listen": "0.0.0.0:9000",
      "store": "sqlite:db/catalog.db",
      "refresh_minutes": 15,
      "token": "app-token",
      "update_manifest": "update.json",
      "sources": [
        {"name": "home", "torznab": "http://127.0.0.1:9117/api/v2.0/indexers/all/results/torznab/api", "apikey_file": "home.key"},
        {"name": "open", "torznab": "https://indexer.example/api", "apikey": "inline-key"},
        {"name": "free", "torznab": "https://free.example/api"}
      ],
      "tmdb": {"apikey_file": ")" + (folder.path() / "tmdb.key").string() + R"(", "language": "en-US"}
    })");
    const ServiceConfig config = loadServiceConfig(file);
    EXPECT_EQ(config.listenHost, "0.0.0.0");
    EXPECT_EQ(config.listenPort, 9000);
    // The relative SQLite path is joined to the config file's folder: "sqlite:db/catalog.db"
    // becomes "sqlite:" followed by FOLDER/db/catalog.db.
    EXPECT_EQ(config.store, "sqlite:" + (folder.path() / "db/catalog.db").string());
    EXPECT_EQ(config.refreshMinutes, 15);
    // Secret values are read back through reveal().
    EXPECT_EQ(config.token.reveal(), "app-token");
    EXPECT_EQ(config.updateManifest, folder.path() / "update.json");
    ASSERT_EQ(config.sources.size(), 3u);
    EXPECT_EQ(config.sources[0].name, "home");
    EXPECT_EQ(config.sources[0].apikey.reveal(), "home-secret");
    EXPECT_EQ(config.sources[1].torznab, "https://indexer.example/api");
    EXPECT_EQ(config.sources[1].apikey.reveal(), "inline-key");
    // A source with neither key gets an empty key, not an error.
    EXPECT_TRUE(config.sources[2].apikey.empty());
    EXPECT_EQ(config.tmdb.apikey.reveal(), "tmdb-secret");
    EXPECT_EQ(config.tmdb.language, "en-US");
    // A tmdb object naming only some keys keeps the defaults of the others.
    EXPECT_EQ(config.tmdb.url, "https://api.themoviedb.org/3");

    // The brackets around an IPv6 host are stripped, leaving "::1".
    const ServiceConfig v6 = parseServiceConfig(R"({"listen": "[::1]:8091"})", file);
    EXPECT_EQ(v6.listenHost, "::1");
}

TEST(ServiceConfig, ErrorsNameTheFileAndTheKeyButNoSecret)
{
    ConfigFolder folder;
    folder.write("two-lines.key", "first\nsecond\n");
    folder.write("empty.key", "\n");
    folder.write("big.key", std::string(5000, 'k'));
    // Relative key files in the cases resolve against dir, the folder of this path, as the
    // expected messages show.
    const std::string file = (folder.path() / "catalog.json").string();
    const std::string dir = folder.path().string();
    // The first source is left open, so each case appends its own keys and the closing braces.
    const std::string src = R"("sources": [{"name": "home", "torznab": "http://127.0.0.1:9117/api")";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {R"({"listen": 8091})", "listen: expected a string"},
        {R"({"listen": "127.0.0.1"})", "listen: expected HOST:PORT such as 127.0.0.1:8091"},
        {R"({"listen": "127.0.0.1:99999"})", "listen: expected HOST:PORT such as 127.0.0.1:8091"},
        {R"({"listen": "127.0.0.1:80x"})", "listen: expected HOST:PORT such as 127.0.0.1:8091"},
        {R"({"listen": "0.0.0.0:8091"})", "token: listening on 0.0.0.0 needs a \"token\" that the app sends"},
        {R"({"store": "/var/lib/velmor/catalog.db"})", "store: expected \"sqlite:PATH\" or \"postgresql://USER@HOST/DATABASE\""},
        {R"({"refresh_minutes": "30"})", "refresh_minutes: expected a whole number"},
        {R"({"refresh_minutes": 0})", "refresh_minutes: expected a whole number from 1 to 10080"},
        {R"({"refresh_minutes": 2.5})", "refresh_minutes: expected a whole number"},
        {R"({"refresh_minuts": 5})", "refresh_minuts: unknown key"},
        {R"({"sources": {}})", "sources: expected an array"},
        {R"({"sources": [42]})", "sources[0]: expected an object"},
        {R"({"sources": [{"torznab": "http://x/api"}]})", "sources[0].name: expected a name of 1 to 64 bytes"},
        {R"({"sources": [{"name": "home"}]})", "sources[0].torznab: missing: the address of the indexer's Torznab API"},
        {R"({"sources": [{"name": "home", "torznab": "file:///etc/passwd"}]})",
         "sources[0].torznab: expected an http:// or https:// address"},
        {"{" + src + R"(, "apikey": "s3cret", "apikey_file": "k"}]})",
         "sources[0].apikey: give either \"apikey\" or \"apikey_file\", not both"},
        {"{" + src + R"(, "apikey": 12345}]})", "sources[0].apikey: expected a string"},
        {"{" + src + R"(, "apikey": "s3 cret"}]})", "sources[0].apikey: expected one line without blanks"},
        {"{" + src + R"(, "apikey_file": "missing.key"}]})",
         "sources[0].apikey_file: cannot read " + dir + "/missing.key"},
        {"{" + src + R"(, "apikey_file": "two-lines.key"}]})",
         "sources[0].apikey_file: " + dir + "/two-lines.key should hold the key alone, on one line"},
        {"{" + src + R"(, "apikey_file": "empty.key"}]})",
         "sources[0].apikey_file: " + dir + "/empty.key should hold the key alone, on one line"},
        {"{" + src + R"(, "apikey_file": "big.key"}]})",
         "sources[0].apikey_file: " + dir + "/big.key is larger than 4096 bytes"},
        {"{" + src + R"(, "apikey_file": "."}]})", "sources[0].apikey_file: cannot read " + dir + "/."},
        {"{" + src + R"(, "api_key": "s3cret"}]})", "sources[0].api_key: unknown key"},
        {"{" + src + R"(}, {"name": "home", "torznab": "https://b/api"}]})",
         "sources[1].name: \"home\" names another source too"},
        {R"({"tmdb": []})", "tmdb: expected an object"},
        {R"({"tmdb": {"url": "api.themoviedb.org"}})", "tmdb.url: expected an http:// or https:// address"},
        {R"({"tmdb": {"language": "ru RU"}})", "tmdb.language: expected a language tag such as ru-RU"},
        {R"({"tmdb": {"key": "s3cret"}})", "tmdb.key: unknown key"},
        {R"({"update_manifest": ""})", "update_manifest: expected the path of a file"},
        {R"([])", "expected an object"},
        {"", "not valid JSON (line 1, column 1)"},
        // The parser's own message would quote the broken key; ours names only the place.
        {"{\n  \"token\": \"s3cret-half", "not valid JSON (line 2, column 23)"},
        {"{\"a\": \"\xFF\"}", "not valid JSON (line 1, column 7)"},
    };
    // Any other exception type escapes the loop and fails the test. A call that returns records a
    // failure and goes on to the next case.
    for (const auto& c : cases) {
        try {
            parseServiceConfig(c.text, file);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ConfigError& e) {
            // For example, the first case must read FILE + ": listen: expected a string".
            EXPECT_EQ(std::string(e.what()), file + ": " + c.message) << c.text;
            // No message may quote the secret, even when the secret sits inside broken JSON.
            EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos);
        }
    }
}

TEST(ServiceConfig, UnreadableOrHugeFilesAreErrors)
{
    ConfigFolder folder;
    const auto missing = folder.path() / "none.json";
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees a ConfigError.
    EXPECT_THROW(
        {
            try {
                loadServiceConfig(missing);
            } catch (const ConfigError& e) {
                EXPECT_EQ(std::string(e.what()), missing.string() + ": cannot be read");
                throw;
            }
        },
        ConfigError);
    // 2 << 20 is 2097152 characters, over 2 MiB, and such a file is refused. Passing the folder
    // itself below fails as well.
    const auto huge = folder.write("huge.json", "{\"x\": \"" + std::string(2 << 20, 'a') + "\"}");
    EXPECT_THROW(loadServiceConfig(huge), ConfigError);
    EXPECT_THROW(loadServiceConfig(folder.path()), ConfigError); // a folder
}

/*
 * Tests how an HTTP answer becomes an UpdateManifest. The media type decides whether the body is
 * read at all. A body that does not parse to a JSON object gives no manifest. Known keys get
 * defaults and cut or clamped integers, and a wrongly typed key throws ManifestTypeError. The file
 * also checks the build comparison, the choice of installer address per platform, and the two
 * bundled manifests against the current build number.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/product_version.h"
#include "core/update_manifest.h"

using velmor::InstallerPlatform;
using velmor::ManifestTypeError;
using velmor::UpdateManifest;
using velmor::manifestFromAnswer;

namespace {

TEST(UpdateManifestTest, OnlyJsonMediaTypesCarryAManifest)
{
    struct Case {
        const char* type;
        bool json;
    };
    // Matching ignores case and anything after ';'. It takes the json subtype and any "+json"
    // suffix, but not "jsonp" or a bare "+json" with no type before it.
    const Case cases[] = {
        {"application/json", true},
        {"application/json; charset=utf-8", true},
        {"Application/JSON", true},
        {"text/json", true},
        {"application/vnd.velmor.update+json", true},
        {"application/problem+json; charset=utf-8", true},
        {"text/plain", false},
        {"text/html", false},
        {"", false},
        {"application/jsonp", false},
        {"+json", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(velmor::isJsonMediaType(c.type), c.json) << c.type;
        // With the body held fixed, the media type alone decides whether manifestFromAnswer
        // returns a manifest.
        EXPECT_EQ(manifestFromAnswer(c.type, R"({"versionCode":5})").has_value(), c.json) << c.type;
    }
}

TEST(UpdateManifestTest, BodiesThatAreNotAJsonObjectAreNoManifest)
{
    // Each body here yields nullopt rather than an exception. This covers the truncated object,
    // null, and an object whose string holds a byte that is not valid UTF-8.
    for (const char* body : {"", "<html>Not Found</html>", "[1,2]", "42", "\"text\"", "{\"versionCode\":",
                             "null", "{\"a\":\"\xff\"}"}) {
        EXPECT_FALSE(manifestFromAnswer("application/json", body).has_value()) << body;
    }
}

TEST(UpdateManifestTest, ReadsKeysWithDefaultsAndCutsTheFraction)
{
    struct Case {
        const char* body;
        std::int64_t code;
    };
    // A missing or null versionCode reads as 0, and fractions are cut toward zero. 1e30 and
    // 18446744073709551615 lie above the int64 range and clamp to its maximum.
    const Case cases[] = {
        {R"({})", 0},
        {R"({"versionCode":null})", 0},
        {R"({"versionCode":2277})", 2277},
        {R"({"versionCode":2277.9})", 2277},
        {R"({"versionCode":-3.7})", -3},
        {R"({"versionCode":1e30})", std::numeric_limits<std::int64_t>::max()},
        {R"({"versionCode":18446744073709551615})", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        const auto manifest = manifestFromAnswer("application/json", c.body);
        ASSERT_TRUE(manifest.has_value()) << c.body;
        EXPECT_EQ(manifest->versionCode, c.code) << c.body;
    }

    // The snake_case url keys fill urlApk, urlExe and urlDeb; the unknown "extra" array is
    // ignored.
    const auto full = manifestFromAnswer("application/json",
        R"({"versionCode":2300,"versionName":"2.5.0","url_apk":"https://x/a.apk","url_exe":"https://x/a.exe",)"
        R"("url_deb":"https://x/a.deb","extra":[1]})");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->versionName, "2.5.0");
    EXPECT_EQ(full->urlApk, "https://x/a.apk");
    EXPECT_EQ(full->urlExe, "https://x/a.exe");
    EXPECT_EQ(full->urlDeb, "https://x/a.deb");
}

TEST(UpdateManifestTest, AWronglyTypedKeyFailsTheWholeManifest)
{
    // Any wrongly typed known key throws, even when the other keys are valid, as the last body
    // shows.
    for (const char* body : {R"({"versionCode":"2300"})", R"({"versionCode":true})", R"({"versionName":2})",
                             R"({"url_apk":1})", R"({"url_exe":12})", R"({"url_deb":{}})",
                             R"({"versionCode":2300,"url_exe":["https://x"]})"}) {
        EXPECT_THROW(manifestFromAnswer("application/json", body), ManifestTypeError) << body;
    }
}

TEST(UpdateManifestTest, OffersOnlyAStrictlyHigherBuild)
{
    // The comparison is strict: the same build is not offered again.
    EXPECT_TRUE(velmor::isNewerBuild(2277, 2276));
    EXPECT_FALSE(velmor::isNewerBuild(2276, 2276));
    EXPECT_FALSE(velmor::isNewerBuild(2275, 2276));
}

TEST(UpdateManifestTest, InstallerAddressPerPlatform)
{
    // On Linux a missing urlDeb falls back to urlExe, and with neither set the address is empty.
    UpdateManifest both;
    both.urlExe = "https://x/setup.exe";
    both.urlDeb = "https://x/velmor.deb";
    UpdateManifest exeOnly;
    exeOnly.urlExe = "https://x/setup.exe";

    EXPECT_EQ(velmor::installerUrl(both, InstallerPlatform::Windows), "https://x/setup.exe");
    EXPECT_EQ(velmor::installerUrl(both, InstallerPlatform::Linux), "https://x/velmor.deb");
    EXPECT_EQ(velmor::installerUrl(exeOnly, InstallerPlatform::Linux), "https://x/setup.exe");
    EXPECT_EQ(velmor::installerUrl(UpdateManifest{}, InstallerPlatform::Linux), "");
}

TEST(UpdateManifestTest, BundledManifestsServeBothInstallersAndTheOfferIsAboveThisBuild)
{
    // The file is read from the source tree; a missing file gives empty text, which becomes
    // nullopt and fails the assertion below.
    auto read = [](const char* name) {
        std::ifstream in(std::string(VELMOR_SOURCE_DIR "/data/") + name);
        std::stringstream text;
        text << in.rdbuf();
        return manifestFromAnswer("application/json", text.str());
    };
    // update.json must carry exactly this build's number and update-offer.json a higher one, so
    // both files must follow every change of the build number.
    const std::int64_t build = velmor::buildNumberValue(VELMOR_BUILD_NUMBER);
    const auto current = read("update.json");
    const auto offer = read("update-offer.json");
    ASSERT_TRUE(current && offer);
    EXPECT_EQ(current->versionCode, build);
    EXPECT_TRUE(velmor::isNewerBuild(offer->versionCode, build));
    for (const auto* manifest : {&*current, &*offer}) {
        EXPECT_EQ(manifest->urlExe.rfind("https://", 0), 0u);
        EXPECT_EQ(manifest->urlDeb.rfind("https://", 0), 0u);
    }
}

} // namespace

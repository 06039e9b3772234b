#include <gtest/gtest.h>

#include "player/mpv_api.h"
#include "player/mpv_core.h"

using namespace velmor;

// libmpv is loaded when a player is made; the program itself does not link it.
TEST(MpvApi, InstalledLibraryResolvesEveryFunctionAndMakesAPlayer)
{
    QString error;
    const auto api = loadMpvApi(QStringLiteral("libmpv.so.2"), &error);
    ASSERT_TRUE(api) << error.toStdString();
    EXPECT_NE(api->create, nullptr);
    EXPECT_NE(api->renderContextSetUpdateCallback, nullptr);
    EXPECT_TRUE(createMpvCore(false, false, &error)) << error.toStdString();
}

TEST(MpvApi, MissingLibraryIsNullWithTheReason)
{
    QString error;
    EXPECT_FALSE(loadMpvApi(QStringLiteral("libvelmor-no-such-player.so.2"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("velmor-no-such-player"))) << error.toStdString();
}

TEST(MpvApi, LibraryWithoutTheFunctionsIsNullWithTheMissingName)
{
    // Any loadable library that is not libmpv: the first function it lacks is named.
    QString error;
    EXPECT_FALSE(loadMpvApi(QStringLiteral("libz.so.1"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("mpv_create"))) << error.toStdString();
}

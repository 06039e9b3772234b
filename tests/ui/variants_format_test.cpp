/*
 * Pins two formatting helpers with tables. VariantsScreenState::fmtBytes scales by 1024 with one
 * decimal and prints "0 B" for anything below one byte. AppActions::label maps known app
 * identifiers to display names, returns any other identifier unchanged, and gives an empty string
 * for an empty one.
 */
#include <gtest/gtest.h>

#include "services/app_actions.h"
#include "ui/variants_screen_state.h"

using velmor::AppActions;
using velmor::VariantsScreenState;

// Negative and fractional inputs below 1 give "0 B". 1536 / 1024 = 1.5 gives "1.5 KB". GB is the
// top unit, so 2048 GB stays in GB.
TEST(FmtBytes, Table)
{
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {-5, "0 B"},
        {0, "0 B"},
        {0.5, "0 B"},
        {1, "1.0 B"},
        {1023, "1023.0 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1024.0 * 1024, "1.0 MB"},
        {2.6 * 1024 * 1024 * 1024, "2.6 GB"},
        {2048.0 * 1024 * 1024 * 1024, "2048.0 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantsScreenState::fmtBytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(AppActionsLabel, KnownChoicesAndOwnIdentifierOtherwise)
{
    EXPECT_EQ(AppActions::label("system"), QStringLiteral("Системный выбор"));
    EXPECT_EQ(AppActions::label("com.mxtech.videoplayer.ad"), QStringLiteral("MX Player"));
    EXPECT_EQ(AppActions::label("org.videolan.vlc"), QStringLiteral("VLC"));
    EXPECT_EQ(AppActions::label("net.gtvbox.videoplayer"), QStringLiteral("Vimu"));
    EXPECT_EQ(AppActions::label("com.delphicoder.flud"), QStringLiteral("com.delphicoder.flud"));
    EXPECT_EQ(AppActions::label(""), QString());
}

/*
 * Drives NextEpisodeOffer by a ManualClock, so its countdown from 10 moves only when a test
 * advances the clock; the tests check the shown text, when accepted is emitted, and how accept,
 * dismiss and a second start change the offer.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/manual_clock.h"
#include "ui/next_episode_offer.h"

namespace velmor {
namespace {

using namespace std::chrono_literals;

TEST(NextEpisodeOfferTest, CountsDownOnceASecondAndTakesTheEpisodeAtZero)
{
    test::ManualClock clock;
    NextEpisodeOffer offer(clock);
    QSignalSpy accepted(&offer, &NextEpisodeOffer::accepted);
    EXPECT_FALSE(offer.open());
    EXPECT_EQ(offer.text(), QString());

    offer.start(QStringLiteral("Серия 2"));
    EXPECT_TRUE(offer.open());
    EXPECT_EQ(offer.text(), QStringLiteral("Следующая серия через 10 с"));
    EXPECT_EQ(offer.episode(), QStringLiteral("Серия 2"));
    // 999 ms is one short of a whole second, so the count still reads 10; the next millisecond
    // takes it to 9.
    clock.advance(999ms);
    EXPECT_EQ(offer.secondsLeft(), 10);
    clock.advance(1ms);
    EXPECT_EQ(offer.text(), QStringLiteral("Следующая серия через 9 с"));
    // One second plus eight makes nine elapsed, leaving 1; the next second reaches zero and emits
    // accepted.
    clock.advance(8s);
    EXPECT_EQ(offer.text(), QStringLiteral("Следующая серия через 1 с"));
    EXPECT_EQ(accepted.size(), 0);
    clock.advance(1s);
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_FALSE(offer.open());
    // Nothing more comes of that countdown.
    clock.advance(30s);
    EXPECT_EQ(accepted.size(), 1);
}

TEST(NextEpisodeOfferTest, SelectTakesItNowBackClosesItAndARestartCountsAfresh)
{
    struct Case {
        const char* name;
        std::function<void(NextEpisodeOffer&, test::ManualClock&)> act;
        int accepted;           // after the act and 30 s more
        bool openAfter;         // right after the act
    };
    const Case cases[] = {
        {"Select after 3 s", [](auto& o, auto& c) { c.advance(3s); o.accept(); }, 1, false},
        {"Back after 3 s", [](auto& o, auto& c) { c.advance(3s); o.dismiss(); }, 0, false},
        {"Back, then Select (closed already)", [](auto& o, auto&) { o.dismiss(); o.accept(); }, 0, false},
        {"restarted after 6 s: 10 s again", [](auto& o, auto& c) {
             c.advance(6s);
             o.start(QStringLiteral("Серия 2"));
             // The restart at 6 s begins a fresh 10 s count, so 9 s later 1 s is left and the
             // offer is still open; the first count would have reached zero at 10 s, and the
             // single expected acceptance shows it was dropped.
             c.advance(9s);
         }, 1, true},
    };
    for (const Case& c : cases) {
        test::ManualClock clock;
        NextEpisodeOffer offer(clock);
        QSignalSpy accepted(&offer, &NextEpisodeOffer::accepted);
        offer.start(QStringLiteral("Серия 2"));
        c.act(offer, clock);
        EXPECT_EQ(offer.open(), c.openAfter) << c.name;
        if (c.openAfter)
            EXPECT_EQ(offer.text(), QStringLiteral("Следующая серия через 1 с")) << c.name;
        clock.advance(30s);
        EXPECT_EQ(accepted.size(), c.accepted) << c.name;
    }
}

} // namespace
} // namespace velmor

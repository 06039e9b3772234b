#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/manual_clock.h"
#include "ui/back_to_exit.h"

namespace {

using namespace std::chrono_literals;
using velmor::BackToExit;

// Back presses, each after a pause the clock is moved by: what each one does.
struct PressCase {
    const char* name;
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<const char*> outcomes;   // "toast" or "exit"
};

class BackToExitTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(BackToExitTest, ASecondBackWithinTwoSecondsOfTheToastExits)
{
    velmor::test::ManualClock clock;
    clock.advance(1h);   // a press at the clock's zero is no different from any other
    BackToExit back;
    back.setClock([&clock] { return std::chrono::microseconds(clock.now()).count(); });
    QSignalSpy toasts(&back, &BackToExit::toastRequested);
    QSignalSpy exits(&back, &BackToExit::exitRequested);

    const PressCase& c = GetParam();
    for (std::size_t i = 0; i < c.pauses.size(); ++i) {
        clock.advance(c.pauses[i]);
        const auto toastsBefore = toasts.size();
        const auto exitsBefore = exits.size();
        back.press();
        const bool toasted = toasts.size() == toastsBefore + 1;
        const bool exited = exits.size() == exitsBefore + 1;
        ASSERT_NE(toasted, exited) << "press " << i;
        EXPECT_STREQ(toasted ? "toast" : "exit", c.outcomes[i]) << "press " << i;
        if (toasted) {
            EXPECT_EQ(toasts.back().at(0).toString(), QStringLiteral("Нажмите два раза, чтобы закрыть приложение"));
            EXPECT_EQ(back.lastPress(), std::chrono::microseconds(clock.now()).count());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackToExitTest,
    ::testing::Values(
        PressCase{"Once", {0ms}, {"toast"}},
        PressCase{"Twice", {0ms, 1999ms}, {"toast", "exit"}},
        PressCase{"TwoSecondsApartIsTooSlow", {0ms, 2000ms}, {"toast", "toast"}},
        PressCase{"TheSlowSecondStartsANewWindow", {0ms, 3000ms, 500ms}, {"toast", "toast", "exit"}},
        // Exits do not move the window: it still counts from the toast.
        PressCase{"ExitsKeepTheWindow", {0ms, 1000ms, 900ms, 100ms}, {"toast", "exit", "exit", "toast"}}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

} // namespace

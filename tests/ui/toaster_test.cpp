#include <gtest/gtest.h>

#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include "ui/toaster.h"

namespace {

// Every text the toaster showed, in order ("" = the gap between two toasts).
struct Recorder {
    explicit Recorder(velmor::Toaster& toaster)
    {
        QObject::connect(&toaster, &velmor::Toaster::currentChanged, [this, &toaster] {
            shown.append(toaster.current());
        });
    }
    QStringList shown;
};

} // namespace

TEST(Toaster, ToastsQueueAndNeverCutEachOther)
{
    velmor::Toaster toaster;
    toaster.setDisplayMs(60);
    toaster.setGapMs(10);
    Recorder recorder(toaster);

    // Two favorites toggled one after the other, then an unrelated outcome; an equal
    // text is a new toast, not merged.
    toaster.show("Добавлено");
    toaster.show("Добавлено");
    toaster.show("Удалено");
    EXPECT_EQ(toaster.current(), QStringLiteral("Добавлено"));
    EXPECT_EQ(toaster.pending(), 2);

    ASSERT_TRUE(velmor::test::waitUntil([&] { return recorder.shown.size() == 6; }));
    EXPECT_EQ(recorder.shown, (QStringList{"Добавлено", "", "Добавлено", "", "Удалено", ""}));
    EXPECT_FALSE(toaster.showing());
}

/*
 * Loads VariantsPage.qml through QuickFixture and checks what the page shows for a
 * VariantsScreenState. It covers the header chips and the description forms for a given record and
 * width, card texts and selection, button sizes, and the streaming overlay driven by the state's
 * setters. show replaces the state with a fresh one built with default deps. TearDown clears the
 * page's screenState before the fixture's state is destroyed, so the page never refers to a
 * deleted object. The last test uses a stack page, which owns its state and must dispose of it on
 * close.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "quick_fixture.h"
#include "ui/variants_screen_state.h"

using velmor::VariantsScreenState;

namespace {

// Sample record: the first variant has an empty quality, to exercise the card's placeholder, and
// the rest share one quality. Seeders count down from 40.
velmor::Torrent record(int variants, double rating, const char* size, const char* overview)
{
    velmor::Torrent t;
    t.title = "Дюна";
    t.rating = rating;
    t.overview = overview;
    for (int i = 0; i < variants; ++i) {
        velmor::TorrentVariant v;
        v.size = size;
        v.quality = i == 0 ? "" : "BDRip 1080p";
        v.seeders = 40 - i;
        v.leechers = 3;
        v.magnet = "magnet:?xt=urn:btih:" + std::string(40, char('a' + i));
        t.variants.push_back(v);
    }
    return t;
}

class VariantsUi : public QuickFixture {
protected:
    void SetUp() override { load("VariantsPage.qml"); }
    void TearDown() override { root()->setProperty("screenState", QVariant::fromValue<QObject*>(nullptr)); }

    // Resizes both the view and the root item, then swaps in a new state. processEvents lets
    // bindings and layout update before the checks read them.
    void show(velmor::Torrent t, int width = 1280)
    {
        view().resize(width, 800);
        root()->setProperty("width", width);
        state = std::make_unique<VariantsScreenState>(std::move(t), velmor::VariantsDeps{});
        root()->setProperty("screenState", QVariant::fromValue<QObject*>(state.get()));
        QCoreApplication::processEvents();
    }
    // An item counts as shown only when it exists and is visible, so an unknown objectName reads
    // as hidden.
    bool shown(const char* name)
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Reads the text of the child named part inside the item named owner; both must exist.
    QString text(const char* owner, const char* part) { return find(find(owner), part)->property("text").toString(); }

    std::unique_ptr<VariantsScreenState> state;
};

} // namespace

// The rows say the following. The variants chip appears only with more than one variant. The size
// chip appears only for a single variant that has a size. A rating of 0 hides the rating chip. An
// empty overview hides both description forms. At width 400 the link replaces the box.
TEST_F(VariantsUi, HeaderChipsAndDescriptionFollowTheRecord)
{
    const struct {
        const char* name;
        int variants;
        double rating;
        const char* size;
        const char* overview;
        int width;
        bool variantsChip, sizeChip, ratingChip, descriptionBox, descriptionLink;
    } cases[] = {
        {"one variant with a size", 1, 7.26, "1.4 GB", "Пески", 1280, false, true, true, true, false},
        {"one variant without a size", 1, 7, "", "Пески", 1280, false, false, true, true, false},
        {"several variants", 3, 7, "1.4 GB", "Пески", 1280, true, false, true, true, false},
        {"rating 0", 2, 0, "1.4 GB", "Пески", 1280, true, false, false, true, false},
        {"empty overview, wide", 1, 5, "1 GB", "", 1280, false, true, true, false, false},
        {"narrow: the link instead of the box", 2, 5, "1 GB", "Пески", 400, true, false, true, false, true},
        {"narrow, empty overview", 2, 5, "1 GB", "", 400, true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(record(c.variants, c.rating, c.size, c.overview), c.width);
        EXPECT_EQ(shown("variantsChip"), c.variantsChip);
        EXPECT_EQ(shown("sizeChip"), c.sizeChip);
        EXPECT_EQ(shown("ratingChip"), c.ratingChip);
        EXPECT_EQ(shown("descriptionBox"), c.descriptionBox);
        EXPECT_EQ(shown("descriptionLink"), c.descriptionLink);
        EXPECT_EQ(find("variantsHeading")->property("text").toString(),
                  QStringLiteral("Варианты раздач (%1)").arg(c.variants));
    }
}

// An empty size shows as a dash and an empty quality as the placeholder word. Return on a focused
// card selects it and moves the selected flag away from card 0.
TEST_F(VariantsUi, CardsShowTheirTextsAndTheSelectionMovesWithSelect)
{
    show(record(2, 7, "", "x"));
    EXPECT_EQ(text("variantCard0", "size"), QStringLiteral("—"));
    EXPECT_EQ(text("variantCard0", "quality"), QStringLiteral("раздача"));
    EXPECT_EQ(text("variantCard1", "quality"), QStringLiteral("BDRip 1080p"));
    EXPECT_TRUE(find("variantCard0")->property("selected").toBool());
    find("variantCard1")->forceActiveFocus();
    key(Qt::Key_Return);
    EXPECT_EQ(state->selected(), 1);
    EXPECT_TRUE(find("variantCard1")->property("selected").toBool());
    EXPECT_FALSE(find("variantCard0")->property("selected").toBool());
}

// At 1280 each button is 180 wide. At 800 and below, each takes half of the width minus 32 and 12,
// so 800 gives (800 − 44) / 2 = 378 and 400 gives 178. The height stays 50 throughout.
TEST_F(VariantsUi, ActionButtonsAreHalvesUpTo800AndThen180Wide)
{
    for (const auto& [width, expected] : {std::pair{1280, 180.0}, std::pair{800, (800 - 32 - 12) / 2.0},
                                          std::pair{400, (400 - 32 - 12) / 2.0}}) {
        SCOPED_TRACE(width);
        show(record(1, 7, "1 GB", ""), width);
        EXPECT_DOUBLE_EQ(find("watchButton")->width(), expected);
        EXPECT_DOUBLE_EQ(find("downloadButton")->width(), expected);
        EXPECT_DOUBLE_EQ(find("watchButton")->height(), 50);
    }
}

// Preparing shows the overlay and hides the body and the buttons. With no buffer value the bar is
// indeterminate and reads 0%. A rate of 1536 bytes per second reads 1.5 KB/с, and setBuffer(0.5)
// turns the bar determinate at 50%.
TEST_F(VariantsUi, OverlayShowsTheStateAndBackStillCloses)
{
    show(record(2, 7, "1 GB", "x"));
    EXPECT_FALSE(shown("streamingOverlay"));
    state->setPreparing(true);
    state->setSeeds(12);
    state->setPeers(4);
    state->setRate(1536);
    EXPECT_TRUE(shown("streamingOverlay"));
    EXPECT_FALSE(shown("variantsBody"));
    EXPECT_FALSE(shown("watchButton"));
    EXPECT_TRUE(find("bufferBar")->property("indeterminate").toBool());
    EXPECT_EQ(find("bufferText")->property("text").toString(), QStringLiteral("Буферизация: 0%"));
    EXPECT_EQ(text("seedsRow", "value"), QStringLiteral("12"));
    EXPECT_EQ(text("peersRow", "value"), QStringLiteral("4"));
    EXPECT_EQ(text("rateRow", "value"), QStringLiteral("1.5 KB/с"));

    state->setBuffer(0.5);
    EXPECT_FALSE(find("bufferBar")->property("indeterminate").toBool());
    EXPECT_DOUBLE_EQ(find("bufferBar")->property("value").toDouble(), 0.5);
    EXPECT_EQ(find("bufferText")->property("text").toString(), QStringLiteral("Буферизация: 50%"));

    // Escape still reaches the page's close handling while the overlay is up, and closeRequests
    // counts it.
    key(Qt::Key_Escape);
    EXPECT_EQ(root()->property("closeRequests").toInt(), 1);
}

TEST_F(VariantsUi, NarrowDescriptionLinkOpensTheDialog)
{
    show(record(1, 7, "1 GB", "Длинное описание фильма"), 400);
    find("descriptionLink")->forceActiveFocus();
    key(Qt::Key_Return);
    QQuickItem* dialogText = nullptr;
    // The dialog opens asynchronously, so every descendant named descriptionText is scanned until
    // one is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QQuickItem* item : root()->findChildren<QQuickItem*>("descriptionText"))
            if (item->isVisible())
                dialogText = item;
        return dialogText != nullptr;
    }, 3000));
    EXPECT_EQ(dialogText->property("text").toString(), QStringLiteral("Длинное описание фильма"));
    // The close button has the focus; select closes the dialog.
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogText->isVisible(); }, 3000));
}

// Runs on the bare fixture with a stack page. The state is created with new and watched by a
// QPointer because the page, not the test, deletes it.
TEST_F(QuickFixture, BackFromThePlayerLandsOnWatch)
{
    load("VariantsStackPage.qml");
    // The screen disposes of its state when it goes.
    QPointer<VariantsScreenState> state = new VariantsScreenState(record(2, 7, "1 GB", "x"), velmor::VariantsDeps{});
    root()->setProperty("screenState", QVariant::fromValue<QObject*>(state.data()));
    QMetaObject::invokeMethod(root(), "openVariants");
    const auto focusedName = [&] { return focused() ? focused()->objectName() : QString(); };
    // Moves focus down at most eight times until it reaches the watch button, so the test does not
    // depend on how many focusable items come before it.
    for (int i = 0; i < 8 && focusedName() != "watchButton"; ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(focusedName(), "watchButton");

    // Watch: the overlay hides the buttons while the stream is prepared, then the player opens.
    state->setPreparing(true);
    // Focus must leave the watch button once the overlay hides it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() != "watchButton"; }, 3000));
    state->setPreparing(false);
    // Emitting playerRequested with null pushes a player page, and a depth of 2 confirms the push.
    emit state->playerRequested(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root()->property("depth").toInt() == 2; }, 3000));

    QMetaObject::invokeMethod(root(), "back");
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedName() == "watchButton"; }, 3000)) << qPrintable(focusedName());

    QMetaObject::invokeMethod(root(), "closeAll");
    // closeAll must end with the state deleted, which the QPointer observes as null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.isNull(); }, 3000));
}

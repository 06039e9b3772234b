#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>

#include "quick_fixture.h"
#include "ui/dpad/focus_handle.h"
#include "ui/dpad/scroll_into_view.h"

namespace {

class FocusUi : public QuickFixture {
protected:
    void SetUp() override
    {
        velmor::ScrollIntoView::setAnimationDuration(0);
        load("FocusPage.qml");
    }
    void TearDown() override { velmor::ScrollIntoView::setAnimationDuration(220); }

    QQuickItem* tile(int n) { return find(qPrintable(QStringLiteral("tile%1").arg(n))); }
    QObject* flick() { return root()->property("flick").value<QObject*>(); }
    double contentY() { return flick()->property("contentY").toDouble(); }

    // Where the flickable must stop to show `item` at the bottom with the 48 px margin.
    double bottomAlignedY(QQuickItem* item)
    {
        auto* content = flick()->property("contentItem").value<QQuickItem*>();
        const QRectF r = content->mapRectFromItem(item, QRectF(0, 0, item->width(), item->height()));
        return r.bottom() + 48 - view().height();
    }
};

} // namespace

TEST_F(FocusUi, ActivateKeysOpenTheFocusedTile)
{
    for (int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Select}) {
        QSignalSpy opened(root(), SIGNAL(opened(int)));
        QSignalSpy favorited(root(), SIGNAL(favorited(int)));
        tile(5)->forceActiveFocus();
        key(k);
        ASSERT_EQ(opened.count(), 1) << k;
        EXPECT_EQ(opened.at(0).at(0).toInt(), 5);
        EXPECT_EQ(favorited.count(), 0);
    }
}

TEST_F(FocusUi, MenuKeyDoesNothing)
{
    QSignalSpy opened(root(), SIGNAL(opened(int)));
    tile(5)->forceActiveFocus();
    key(Qt::Key_Menu);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(focused(), tile(5));
    EXPECT_FALSE(root()->property("backReachedApp").toBool());
}

TEST_F(FocusUi, HoldingTheActivateKeyRunsTheFavoriteActionInsteadOfOpening)
{
    QSignalSpy opened(root(), SIGNAL(opened(int)));
    QSignalSpy favorited(root(), SIGNAL(favorited(int)));
    tile(2)->forceActiveFocus();

    QTest::keyPress(&view(), Qt::Key_Return);
    autoRepeatPress(Qt::Key_Return);
    autoRepeatPress(Qt::Key_Return);
    ASSERT_TRUE(favorited.wait(3000));
    // The key stays down: more auto-repeat must neither toggle again nor open.
    autoRepeatPress(Qt::Key_Return);
    autoRepeatPress(Qt::Key_Return);
    QTest::keyRelease(&view(), Qt::Key_Return);

    EXPECT_EQ(favorited.count(), 1);
    EXPECT_EQ(favorited.at(0).at(0).toInt(), 2);
    EXPECT_EQ(opened.count(), 0);

    // The next short press opens again.
    key(Qt::Key_Return);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(favorited.count(), 1);
}

TEST_F(FocusUi, TapOnTheHeartOpensAndOnlyALongPressTogglesTheFavorite)
{
    QSignalSpy opened(root(), SIGNAL(opened(int)));
    QSignalSpy favorited(root(), SIGNAL(favorited(int)));
    auto* heart = find(tile(3), "favButton");
    ASSERT_NE(heart, nullptr);

    QTest::mouseClick(&view(), Qt::LeftButton, {}, centreOf(heart));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 3);
    EXPECT_EQ(favorited.count(), 0);
    EXPECT_EQ(focused(), tile(3)); // a tap also moves the focus

    QTest::mousePress(&view(), Qt::LeftButton, {}, centreOf(heart));
    ASSERT_TRUE(favorited.wait(3000));
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, centreOf(heart));
    EXPECT_EQ(favorited.count(), 1);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(FocusUi, TapOnATileFocusesAndOpensIt)
{
    QSignalSpy opened(root(), SIGNAL(opened(int)));
    tile(0)->forceActiveFocus();
    QTest::mouseClick(&view(), Qt::LeftButton, {}, centreOf(tile(6)));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 6);
    EXPECT_EQ(focused(), tile(6));
}

TEST_F(FocusUi, ArrowsMoveBetweenTilesAndStayAtTheEdges)
{
    tile(0)->forceActiveFocus();
    const struct {
        int key;
        int expected;
    } steps[] = {
        {Qt::Key_Right, 1}, {Qt::Key_Down, 5}, {Qt::Key_Left, 4}, {Qt::Key_Left, 4},
        {Qt::Key_Up, 0},    {Qt::Key_Up, 0},   {Qt::Key_Right, 1}, {Qt::Key_Right, 2},
        {Qt::Key_Right, 3}, {Qt::Key_Right, 3}, {Qt::Key_Down, 7}, {Qt::Key_Down, 11},
        {Qt::Key_Down, 11},
    };
    for (const auto& s : steps) {
        key(s.key);
        ASSERT_EQ(focused(), tile(s.expected)) << "after key " << s.key;
    }
}

TEST_F(FocusUi, FocusedTileBelowTheFoldScrollsIntoViewAndAVisibleOneDoesNot)
{
    tile(1)->forceActiveFocus();
    EXPECT_EQ(contentY(), 0); // fully visible: no scroll

    key(Qt::Key_Down); // tile 5 is cut by the bottom edge
    ASSERT_EQ(focused(), tile(5));
    const double shown = bottomAlignedY(tile(5));
    EXPECT_GT(shown, 0);
    EXPECT_DOUBLE_EQ(contentY(), shown);

    key(Qt::Key_Left); // tile 4 sits in the same, now visible row
    ASSERT_EQ(focused(), tile(4));
    EXPECT_DOUBLE_EQ(contentY(), shown);

    // The real animation ends at the clamped end of the content.
    velmor::ScrollIntoView::setAnimationDuration(220);
    key(Qt::Key_Down);
    ASSERT_EQ(focused(), tile(8));
    const double end = flick()->property("contentHeight").toDouble() - view().height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return contentY() == end; }, 3000)) << contentY() << " vs " << end;
}

TEST_F(FocusUi, SheetTrapsTheFocusAndGivesItBackOnBack)
{
    auto* sheet = find("sheet");
    tile(5)->forceActiveFocus();
    sheet->setVisible(true);
    EXPECT_EQ(focused(), sheet); // the open sheet holds the keys, nothing in it is marked yet

    const struct {
        int key;
        const char* expected;
    } steps[] = {
        {Qt::Key_Down, "sheetButton0"}, // the first arrow enters the sheet
        {Qt::Key_Right, "sheetButton1"},
        {Qt::Key_Right, "sheetButton1"}, // tiles lie that way on the page, but not in the sheet
        {Qt::Key_Down, "sheetButton1"},
        {Qt::Key_Up, "sheetButton1"},
        {Qt::Key_Left, "sheetButton0"},
    };
    for (const auto& s : steps) {
        key(s.key);
        ASSERT_EQ(focused(), find(s.expected)) << "after key " << s.key;
    }

    key(Qt::Key_Escape); // the sheet's back handler closes it
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(root()->property("backReachedApp").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == tile(5); }, 3000));
}

TEST_F(FocusUi, PopupDialogAutofocusesTrapsAndGivesTheFocusBack)
{
    auto* popup = root()->property("popup").value<QObject*>();
    tile(6)->forceActiveFocus();
    QMetaObject::invokeMethod(popup, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == find("popupOk"); }, 3000));

    key(Qt::Key_Right);
    EXPECT_EQ(focused(), find("popupCancel"));
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), find("popupCancel"));

    key(Qt::Key_Return); // closes the popup
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == tile(6); }, 3000));
}

TEST_F(FocusUi, BackKeysWithoutAHandlerTravelOnToTheApp)
{
    for (int k : {Qt::Key_Escape, Qt::Key_Back}) {
        root()->setProperty("backReachedApp", false);
        tile(0)->forceActiveFocus();
        key(k);
        EXPECT_TRUE(root()->property("backReachedApp").toBool()) << k;
        EXPECT_EQ(focused(), tile(0));
    }
}

TEST_F(FocusUi, FocusHandleMovesTheFocusAndKnowsWhetherItIsOnScreen)
{
    auto* handle = root()->property("firstTile").value<velmor::FocusHandle*>();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->attached());

    tile(7)->forceActiveFocus();
    EXPECT_TRUE(handle->requestFocus());
    EXPECT_EQ(focused(), tile(0));
    EXPECT_TRUE(handle->focused());

    find("row0")->setVisible(false);
    EXPECT_FALSE(handle->attached());
    EXPECT_FALSE(handle->requestFocus());

    find("row0")->setVisible(true);
    EXPECT_TRUE(handle->attached());
}

TEST_F(QuickFixture, PushedPageTakesTheFocusAndGivesItBackWhenPopped)
{
    load("StackPage.qml");
    find("homeB")->forceActiveFocus();

    QMetaObject::invokeMethod(root(), "openDetails");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "watch"; }, 3000));
    // Arrows stay on the pushed page even while the home page is still on screen.
    key(Qt::Key_Left);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("watch"));

    QMetaObject::invokeMethod(root(), "back");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "homeB"; }, 3000))
        << (focused() ? qPrintable(focused()->objectName()) : "no focus");
}

TEST_F(QuickFixture, ReloadedListKeepsArrowsWithTheToolkit)
{
    load("ListPage.qml");
    find("item2")->forceActiveFocus();
    // The model is replaced: the focused delegate goes away and the ListView hands the
    // focus to its new current delegate. Its own key navigation must not take over.
    root()->setProperty("count", 0);
    root()->setProperty("count", 5);
    ASSERT_NE(qobject_cast<QQuickItem*>(focused()), nullptr);
    ASSERT_EQ(focused()->parentItem(), find("list")->property("contentItem").value<QQuickItem*>());

    key(Qt::Key_Down);
    EXPECT_EQ(focused(), find("item3")); // from where the focus was before the reload
    EXPECT_EQ(find("list")->property("currentIndex").toInt(), 0);
}

TEST_F(QuickFixture, HeldBackKeyIsOneBack)
{
    load("BackPage.qml");
    find("pageButton")->forceActiveFocus();
    auto* sheet = find("sheet");
    sheet->setVisible(true);
    ASSERT_EQ(focused(), sheet);

    // Held for about 1.6 s: one press, then the keyboard's repeats, then one release.
    for (int k : {Qt::Key_Escape, Qt::Key_Back}) {
        SCOPED_TRACE(k);
        root()->setProperty("sheetBacks", 0);
        root()->setProperty("pageBacks", 0);
        sheet->setVisible(true);
        QTest::keyPress(&view(), Qt::Key(k));
        for (int i = 0; i < 50; ++i)
            autoRepeatPress(k);
        QTest::keyRelease(&view(), Qt::Key(k));
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(root()->property("sheetBacks").toInt(), 1);
        EXPECT_EQ(root()->property("pageBacks").toInt(), 0) << "the repeats reached the page below";

        // The next physical press is the page's Back.
        key(k);
        EXPECT_EQ(root()->property("pageBacks").toInt(), 1);
    }
}

TEST_F(QuickFixture, FocusedElementRemovedByAReloadLeavesTheFocusOnANeighbour)
{
    load("ListPage.qml");
    // The rows after the third go away while the last one holds the focus.
    find("item4")->forceActiveFocus();
    root()->setProperty("count", 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == find("item2"); }, 3000))
        << (focused() ? qPrintable(focused()->objectName() + focused()->metaObject()->className()) : "no focus");

    // Hidden rather than destroyed: the same.
    find("item1")->setVisible(false);
    find("item0")->forceActiveFocus();
    find("item0")->setVisible(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == find("item2"); }, 3000))
        << (focused() ? qPrintable(focused()->objectName()) : "no focus");
}

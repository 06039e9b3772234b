// The episode dialog with the variants state behind it: D-pad from the first row, and every
// way of cancelling.
#include <optional>

#include <QCoroTask>

#include "quick_fixture.h"
#include "ui/variants_screen_state.h"

namespace velmor {
namespace {

class EpisodeDialogTest : public QuickFixture {
protected:
    void SetUp() override
    {
        Torrent record;
        record.title = "Шоу";
        record.variants.push_back(TorrentVariant{});
        m_state = std::make_unique<VariantsScreenState>(record, VariantsDeps{});
        load("EpisodePage.qml");
        root()->setProperty("screenState", QVariant::fromValue(static_cast<QObject*>(m_state.get())));
    }

    // Opens the dialog through the state, as the road does; the answer lands in m_answer.
    void ask()
    {
        m_answer.reset();
        m_answered = false;
        [](EpisodeDialogTest* self) -> QCoro::Task<> {
            const QList<TorrentFileEntry> files = {
                {4, "Show.S01E01.mkv", 1 << 20, true}, {6, "Show.S01E02.mkv", 2 << 20, true}, {9, "extra.avi", 3 << 20, true}};
            self->m_answer = co_await self->m_state->pickEpisode(files);
            self->m_answered = true;
        }(this);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "episodeRow0"; }, 3000));
        // The list lays out its other rows a frame after the first: a remote's first key comes
        // later than that, the test's would not.
        ASSERT_TRUE(QTest::qWaitFor([&] { auto* last = lookUp("episodeRow2"); return last && last->isVisible(); }, 3000));
    }

    std::unique_ptr<VariantsScreenState> m_state;
    std::optional<int> m_answer;
    bool m_answered = false;
};

TEST_F(EpisodeDialogTest, RowsShowLabelsAndSizesAndTheDpadStartsOnTheFirst)
{
    ask();
    const QVariantList rows = m_state->episodes();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()["label"], "Серия 1 (S01E01) - Шоу");
    EXPECT_EQ(rows[1].toMap()["size"], "2.0 MB");
    EXPECT_EQ(rows[2].toMap()["label"], "Файл 3 - Шоу");
    key(Qt::Key_Down);
    EXPECT_EQ(focused()->objectName(), "episodeRow1");
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_answered; }, 3000));
    EXPECT_EQ(m_answer, 6);
    EXPECT_TRUE(m_state->episodes().isEmpty());
    // The focus goes back to the page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "pageButton"; }, 3000));
}

TEST_F(EpisodeDialogTest, CancelBackAndATapOutsideAnswerNothing)
{
    // "Отмена" under the rows.
    ask();
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(focused()->objectName(), "episodeCancel");
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_answered; }, 3000));
    EXPECT_FALSE(m_answer);

    // The back key.
    ask();
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_answered; }, 3000));
    EXPECT_FALSE(m_answer);

    // A tap outside the dialog.
    ask();
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_answered; }, 3000));
    EXPECT_FALSE(m_answer);
    EXPECT_TRUE(m_state->episodes().isEmpty());

    // The screen going while the dialog is open.
    ask();
    m_state->cancelEpisode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_answered; }, 3000));
    EXPECT_FALSE(m_answer);
}

TEST_F(EpisodeDialogTest, AToastShowsAboveTheDialogsDimming)
{
    ask();
    // The toast view lives in the window's overlay, where popups and their dimming are
    // drawn, and above them; in the content it would be drawn under both.
    auto* toasts = root()->findChild<QQuickItem*>(QStringLiteral("toasts"));
    ASSERT_NE(toasts, nullptr);
    QQuickItem* overlay = toasts->parentItem();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(QString::fromLatin1(overlay->metaObject()->className()), QStringLiteral("QQuickOverlay"));
    EXPECT_EQ(overlay->size(), QSizeF(view().width(), view().height()));
    const QList<QQuickItem*> layers = overlay->childItems();
    ASSERT_GE(layers.size(), 2);   // the dialog and its dimming, the toasts
    for (QQuickItem* layer : layers) {
        if (layer != toasts)
            EXPECT_GT(toasts->z(), layer->z()) << layer->metaObject()->className();
    }
}

} // namespace
} // namespace velmor

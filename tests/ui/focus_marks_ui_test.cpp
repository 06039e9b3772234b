#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJSValue>

#include "quick_fixture.h"
#include "support/wait_until.h"

namespace {

class FocusMarksUi : public QuickFixture {
protected:
    void SetUp() override { load("FocusMarks.qml"); }

    // Whether the outline of a focused element has finished fading in.
    static bool markSettled(QQuickItem* element)
    {
        QQuickItem* outline = find(element, "focusOutline");
        QVariant specValue = element->property("markSpec");
        if (specValue.canConvert<QJSValue>())
            specValue = specValue.value<QJSValue>().toVariant();
        const auto spec = specValue.toMap();
        return outline && outline->opacity() == 1.0
            && outline->property("border").value<QObject*>()->property("width").toDouble()
                   == spec.value(QStringLiteral("width")).toDouble()
            && element->scale() == spec.value(QStringLiteral("scale")).toDouble();
    }
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
}

} // namespace

// A focus mark is a ring that stands apart from what it surrounds: walking in from outside
// the element along its middle line, the mark's colour shows as a thin band that ends in
// another colour, whatever the element's own fill.
TEST_F(FocusMarksUi, EveryElementShowsItsRingInEveryLook)
{
    for (const char* name : {"selectedChip", "plainChip", "selectedSizeChip", "dropdown", "selectedEntry"}) {
        SCOPED_TRACE(name);
        QQuickItem* element = find(name);
        ASSERT_NE(element, nullptr);
        element->forceActiveFocus();
        ASSERT_TRUE(velmor::test::waitUntil([&] { return markSettled(element); }));
        const QImage shot = view().grabWindow();
        const QColor mark = element->property("markColor").value<QColor>();

        const QPointF left = element->mapToScene(QPointF(0, element->height() / 2));
        const QPointF middle = element->mapToScene(QPointF(element->width() / 2, element->height() / 2));
        const int y = int(middle.y());
        int ringStart = -1;
        int ringEnd = -1;
        for (int x = int(left.x()) - 16; x < int(middle.x()); ++x) {
            const bool onMark = near(shot.pixelColor(x, y), mark);
            if (ringStart < 0 && onMark)
                ringStart = x;
            else if (ringStart >= 0 && !onMark) {
                ringEnd = x;
                break;
            }
        }
        ASSERT_GE(ringStart, 0) << "no pixel of the mark's colour";
        ASSERT_GE(ringEnd, 0) << "the mark's colour runs on into the element";
        QString line;
        for (int x = ringStart - 2; x < ringEnd + 2; ++x)
            line += shot.pixelColor(x, y).name() + QLatin1Char(' ');
        EXPECT_LE(ringEnd - ringStart, 6) << "the mark melts into a fill of its own colour: " << line.toStdString();
    }
}

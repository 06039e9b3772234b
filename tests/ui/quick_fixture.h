#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// A QML scene from tests/ui/qml in an offscreen window, shown and active.
class QuickFixture : public ::testing::Test {
protected:
    void load(const char* file)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(VELMOR_SOURCE_DIR "/tests/ui/qml/") + file));
        ASSERT_EQ(m_view->status(), QQuickView::Ready) << qPrintable(errors());
        m_view->show();
        m_view->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    }

    QQuickView& view() { return *m_view; }
    QQuickItem* root() { return m_view->rootObject(); }

    // By objectName through the window's visual tree (Repeater delegates are not QObject
    // children; popups live in the window's overlay).
    QQuickItem* find(const char* name) { return find(m_view->contentItem(), name); }
    static QQuickItem* find(QQuickItem* under, const char* name)
    {
        QQuickItem* found = search(under, QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The same without the expectation, for waiting until an element exists.
    QQuickItem* lookUp(const char* name) { return search(m_view->contentItem(), QLatin1String(name)); }

    QQuickItem* focused() { return m_view->activeFocusItem(); }

    void key(int k) { QTest::keyClick(m_view.get(), Qt::Key(k)); }

    // What the window's key delivery sees while a key is held: auto-repeated presses.
    void autoRepeatPress(int k)
    {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }

    QPoint centreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

private:
    static QQuickItem* search(QQuickItem* item, QLatin1String name)
    {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = search(child, name))
                return found;
        }
        return nullptr;
    }

    QString errors() const
    {
        QString text;
        for (const auto& e : m_view->errors())
            text += e.toString() + '\n';
        return text;
    }

    std::unique_ptr<QQuickView> m_view;
};

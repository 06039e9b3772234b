#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

namespace velmor::test {

// Processes events until the condition holds or the bound passes; returns the condition.
// (QTRY_* macros report through QtTest's logger, which a GoogleTest run does not check.)
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(5))
{
    QDeadlineTimer deadline(bound);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace velmor::test

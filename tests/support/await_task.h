#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

namespace velmor::test {

// Runs the event loop until the task ends (at most `bound`) and returns its result or
// rethrows its error. Unlike QCoro::waitFor it also returns when the task throws.
template <typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    struct State {
        QEventLoop loop;
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            s->result.emplace(co_await t);
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        s->loop.quit();
    };
    auto running = runner(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(bound, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->done)
        throw std::runtime_error("the task did not end in time");
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->result);
}

// The same for a task without a result.
inline void awaitTask(QCoro::Task<> task, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    awaitTask([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task)), bound);
}

} // namespace velmor::test

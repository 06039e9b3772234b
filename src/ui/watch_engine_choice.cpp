/*
 * Maps the stored engine preference and whether TorrServer answers to a WatchEngine, and tells
 * callers when probing TorrServer matters at all.
 */
#include "ui/watch_engine_choice.h"

namespace velmor {
namespace {

const QString torrServe = QStringLiteral("torrserve");

bool absent(const std::optional<QString>& stored)
{
    return !stored || stored->isEmpty();
}

} // namespace

WatchEngine chooseWatchEngine(const std::optional<QString>& stored, bool torrServerAnswers)
{
    if (absent(stored))
        return torrServerAnswers ? WatchEngine::TorrServer : WatchEngine::Builtin;
    // Example: "torrserve" with no answer gives Unavailable, while an absent preference with no
    // answer gives Builtin.
    if (*stored == torrServe)
        return torrServerAnswers ? WatchEngine::TorrServer : WatchEngine::Unavailable;
    return WatchEngine::Builtin;
}

bool choiceAsksTorrServer(const std::optional<QString>& stored)
{
    return absent(stored) || *stored == torrServe;
}

} // namespace velmor

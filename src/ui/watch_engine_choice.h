#pragma once

#include <optional>

#include <QString>

namespace velmor {

// Which road Watch takes.
enum class WatchEngine {
    TorrServer,   // the TorrServer at the configured address streams the file
    Builtin,      // the built-in engine streams it
    Unavailable,  // TorrServe was chosen and none answers: the magnet goes to the clipboard
};

// The engine preference as stored (nullopt or "" when absent) and whether a TorrServer
// answers at the configured address. Absent: TorrServer when one answers, else the built-in
// engine, so a fresh desktop install plays. "torrserve": TorrServer or nothing. Any other
// value: the built-in engine.
WatchEngine chooseWatchEngine(const std::optional<QString>& stored, bool torrServerAnswers);

// Whether the choice depends on TorrServer answering (no need to ask it otherwise).
bool choiceAsksTorrServer(const std::optional<QString>& stored);

} // namespace velmor

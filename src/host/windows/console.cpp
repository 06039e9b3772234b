#include "host/windows/console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace velmor::host {
namespace {

// Standard output and error go to the new console; a stream that cannot be reopened
// follows standard output instead.
void redirectStandardStreams()
{
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

} // namespace

void attachConsole(UiEngine& engine)
{
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!IsDebuggerPresent())
        return;
    if (AllocConsole()) {
        redirectStandardStreams();
        engine.resyncOutputStreams();
    }
}

} // namespace velmor::host

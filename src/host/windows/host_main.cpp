/*
 * Runs the Windows host: it attaches a console, enters a single-threaded COM apartment, builds the
 * engine project from the data folder with the command-line arguments, sizes the window from the
 * window options, and pumps messages until the loop ends.
 */
#include "host/windows/host_main.h"

#include <windows.h>
#include <objbase.h>

#include <memory>

#include "host/window_size.h"
#include "host/windows/command_line.h"
#include "host/windows/console.h"
#include "host/windows/host_window.h"

namespace velmor::host {

EngineProject dataFolderProject()
{
    EngineProject project;
    project.assetsPath = "data\\app_assets";
    project.icuDataPath = "data\\icudtl.dat";
    project.appLibraryPath = "data\\app.so";
    return project;
}

int runHost(UiEngine& engine)
{
    attachConsole(engine);
    // The engine and the plug-ins it runs expect a single-threaded apartment on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = dataFolderProject();
    std::vector<std::string> arguments = commandLineArguments();
    // The size is scanned before the arguments are moved into the project, which leaves the local
    // vector empty.
    const WindowSize size = scanWindowSize(arguments);
    // The app sees every argument, the two window options included.
    project.entryPointArguments = std::move(arguments);

    auto window = std::make_unique<HostWindow>(engine, std::move(project));
    // When creation fails, the exit code is 1 and the message loop never runs.
    if (!window->create(L"VELMOR", {10, 10}, {size.width, size.height})) {
        window.reset();
        return EXIT_FAILURE;
    }
    window->setQuitOnClose(true);

    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; either ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}

} // namespace velmor::host

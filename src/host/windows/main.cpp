// VELMOR.exe: the Windows host. The engine implementation it links provides createUiEngine.
#include <windows.h>

#include "host/windows/host_main.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    auto engine = velmor::host::createUiEngine();
    return velmor::host::runHost(*engine);
}

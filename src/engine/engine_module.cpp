// The module's one entry point: loadEngineModule() resolves this factory by name.

#include "engine/libtorrent_engine.h"

extern "C" __attribute__((visibility("default"))) velmor::TorrentEngine* velmor_create_engine()
{
    return new velmor::LibtorrentEngine();
}

#pragma once

namespace velmor {

// A port of 127.0.0.1 free for both TCP and UDP at the time of the call (a libtorrent session
// listens on both): `preferred` when it is free, otherwise one the system picks. Nothing holds
// the port afterwards, so a session started a little later can listen there; should another
// program take it meanwhile, that session fails to listen and says so. Throws
// std::runtime_error when no port can be found.
int freeLoopbackPort(int preferred = 0);

} // namespace velmor

#pragma once

#include <string>

namespace velmor {

// Makes `path` a folder that only the current user can enter: creates it with mode 0700,
// or accepts an existing one that is a real folder (not a symbolic link), owned by this
// user and closed to everyone else. Anything else is refused, so that no other local user
// can hand the engine a folder of theirs or a link to somewhere else to write through.
// Throws EngineError naming the folder and what is wrong with it.
void ensurePrivateFolder(const std::string& path);

} // namespace velmor

#pragma once

namespace velmor {

// For the child side of every process the app starts (QProcess::setChildProcessModifier):
// marks every descriptor above standard error close-on-exec, so the program started gets
// only its standard input, output and error. Without it, a child inherits each descriptor
// that a library opened without the flag (libtorrent's listening sockets, for one), can
// hold those ports open after the app has ended, and can talk through them.
// Runs between fork and exec: async-signal-safe, no allocation. Descriptors are marked
// rather than closed, so the exec failure report of QProcess's own pipe still arrives.
void markInheritedDescriptorsCloseOnExec() noexcept;

} // namespace velmor

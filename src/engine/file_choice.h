#pragma once

#include <QList>
#include <QString>

#include "engine/api/torrent_engine.h"

namespace velmor {

// Which file a stream serves when the caller leaves the choice to the engine.
class FileChoice {
public:
    // .mkv, .mp4 or .avi, in any letter case.
    static bool isVideo(const QString& name);
    // The one video file; with several, the largest video file; with none, the largest file.
    // Ties go to the earlier file. Returns the file's engine index, or -1 for an empty list.
    static int pick(const QList<TorrentFileEntry>& files);
};

} // namespace velmor

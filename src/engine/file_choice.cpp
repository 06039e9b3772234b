/*
 * Chooses the file a stream serves by default: video files are told by their extension, and the
 * largest video wins, or else the largest file of any kind.
 */
#include "engine/file_choice.h"

namespace velmor {

bool FileChoice::isVideo(const QString& name)
{
    for (const char* extension : {".mkv", ".mp4", ".avi"}) {
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

int FileChoice::pick(const QList<TorrentFileEntry>& files)
{
    const TorrentFileEntry* largest = nullptr;
    const TorrentFileEntry* largestVideo = nullptr;
    for (const TorrentFileEntry& file : files) {
        // Strict > keeps the earlier of two equal sizes, so two 700 MB files leave the first one
        // chosen.
        if (largest == nullptr || file.size > largest->size)
            largest = &file;
        if (isVideo(file.name) && (largestVideo == nullptr || file.size > largestVideo->size))
            largestVideo = &file;
    }
    if (largestVideo != nullptr)
        return largestVideo->index;
    return largest != nullptr ? largest->index : -1;
}

} // namespace velmor

/*
 * Keeps playback positions as one JSON text under a single preference key. Every change reads the
 * whole list from the store again, edits it through ResumeList, writes it back and then emits
 * changed. The clock that stamps saves can be replaced, for example in tests. With a null store,
 * reads are empty and writes do nothing, but changed is still emitted.
 */
#include "services/resume_store.h"

#include <QDateTime>

#include "platform/debug_log.h"
#include "platform/preference_store.h"

namespace velmor {

ResumeStore::ResumeStore(PreferenceStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

ResumeList ResumeStore::read() const
{
    if (!m_store)
        return {};
    try {
        const std::optional<QString> text = m_store->readString(key);
        return text ? ResumeList::fromText(text->toStdString()) : ResumeList{};
    } catch (const PreferenceTypeError&) {
        return {};
    }
}

void ResumeStore::save(ResumeEntry entry)
{
    // The stamp is set here from m_clock, so whatever time the caller put in the entry is
    // replaced.
    entry.updatedMs = m_clock();
    ResumeList list = read();
    list.put(std::move(entry));
    write(list);
}

void ResumeStore::remove(const std::string& infoHash, int fileIndex)
{
    ResumeList list = read();
    list.remove(infoHash, fileIndex);
    write(list);
}

void ResumeStore::removeRelease(const std::string& infoHash)
{
    ResumeList list = read();
    list.removeRelease(infoHash);
    write(list);
}

void ResumeStore::write(const ResumeList& list)
{
    if (!m_store)
        return;
    try {
        m_store->writeString(key, QString::fromStdString(list.toText()));
        m_store->sync();
    } catch (const std::exception& error) {
        // A position that cannot be kept is not worth an interruption.
        debugLog(QStringLiteral("[player] position not saved: ") + QString::fromUtf8(error.what()));
    }
    // Emitted even when the write failed or there is no store, so listeners rebuild either way.
    emit changed();
}

} // namespace velmor

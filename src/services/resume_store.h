#pragma once

#include <functional>

#include <QObject>

#include "core/resume_list.h"

namespace velmor {

class PreferenceStore;

// Where the viewer stopped, per release and file, under the preference key "vmr_resume"
// (ResumeList's JSON text). A value of another type, or damaged text, reads as no
// positions. Owned by the app; `changed` tells the start page to rebuild its row.
class ResumeStore : public QObject {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("vmr_resume");
    using Clock = std::function<int64_t()>;   // wall clock, ms since the epoch

    explicit ResumeStore(PreferenceStore* store, QObject* parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }

    ResumeList read() const;
    // Stores a position (stamped now); a finished one (>= 95 %) clears its entry.
    void save(ResumeEntry entry);
    void remove(const std::string& infoHash, int fileIndex);
    void removeRelease(const std::string& infoHash);

signals:
    void changed();

private:
    void write(const ResumeList& list);

    PreferenceStore* m_store;
    Clock m_clock;
};

} // namespace velmor

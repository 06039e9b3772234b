/*
 * Runs one player screen. The constructor wires the player, the controls and the next-episode
 * offer together, and it turns a stored position that is worth asking about into m_offer.
 * loadWhenReady() loads the file once, after both start() and the answer to that question, in
 * either order. Keys come from the view or from the window's event filter; an open offer, then the
 * pending question, take them before the controls do. The position is saved on a pause, at the end
 * of the file, on each timer tick and in dispose().
 */
#include "ui/player_screen_state.h"

#include <QKeyEvent>

#include "core/clock_text.h"
#include "platform/debug_log.h"
#include "services/resume_store.h"
#include "ui/dpad/key_roles.h"

namespace velmor {

namespace {

// A key with no remote role gives nullopt, so the screen reports it unused and the window handles
// it.
std::optional<PlayerState::Key> remoteKey(int qtKey)
{
    switch (KeyRoles::roleOf(qtKey)) {
    case KeyRoles::Role::Activate: return PlayerState::Key::Select;
    case KeyRoles::Role::Left: return PlayerState::Key::Left;
    case KeyRoles::Role::Right: return PlayerState::Key::Right;
    case KeyRoles::Role::Up: return PlayerState::Key::Up;
    case KeyRoles::Role::Down: return PlayerState::Key::Down;
    case KeyRoles::Role::Back: return PlayerState::Key::Back;
    default: return std::nullopt;
    }
}

QString clock(double seconds)
{
    return QString::fromStdString(clockText(seconds));
}

} // namespace

// m_steady is declared before m_next, so it is already built when the offer takes a reference to
// it here.
PlayerScreenState::PlayerScreenState(PlayRequest request, ResumeStore* resume, MpvPlayer::Options output,
                                     QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_resume(resume), m_player(new MpvPlayer(output, this)),
      m_controls(new PlayerState(m_player, this)), m_next(new NextEpisodeOffer(m_steady, this))
{
    m_controls->setEpisodes(m_request.episodes);
    connect(m_controls, &PlayerState::leaveRequested, this, &PlayerScreenState::closeRequested);
    connect(m_controls, &PlayerState::episodeChosen, this, &PlayerScreenState::chooseEpisode);
    connect(m_next, &NextEpisodeOffer::accepted, this, [this] {
        if (const int next = nextEpisodeIndex(); next >= 0)
            chooseEpisode(next);
    });
    connect(m_controls, &PlayerState::pauseToggled, this, [this](bool paused) {
        if (paused)
            savePosition();
    });
    // m_loaded holds back savePosition() and the duration log until mpv has opened the file.
    connect(m_player, &MpvPlayer::fileLoaded, this, [this] {
        m_loaded = true;
        debugLog(QStringLiteral("[player] playing ") + m_request.url.toString());
    });
    connect(m_player, &MpvPlayer::durationChanged, this, [this] {
        if (m_player->duration() > 0 && m_loaded)
            debugLog(QStringLiteral("[player] duration ") + clock(m_player->duration()));
    });
    // Leaving the end (a seek back) withdraws the offer. Reaching the end saves the position as
    // the full duration, then offers the next episode under its label when there is one.
    connect(m_player, &MpvPlayer::atEndChanged, this, [this] {
        if (!m_player->atEnd()) {
            m_next->dismiss();
            return;
        }
        savePosition();
        if (const int next = nextEpisodeIndex(); next >= 0)
            m_next->start(m_request.episodes[next].toMap().value(QStringLiteral("label")).toString());
    });
    connect(m_player, &MpvPlayer::failed, this, [this](const QString&, const QString& reason) {
        debugLog(QStringLiteral("[player] failed: ") + reason + QStringLiteral(" url=") + m_request.url.toString());
    });
    m_saveTimer.setInterval(saveInterval);
    connect(&m_saveTimer, &QTimer::timeout, this, &PlayerScreenState::savePosition);

    if (!m_player->isValid())
        m_controls->setError(QStringLiteral("Плеер недоступен: не удалось запустить libmpv."));
    // A stored position becomes the question only if worthAsking accepts it; while m_offer holds
    // it, asking() is true and loading waits for answer().
    if (m_resume && m_request.resume) {
        const ResumeList list = m_resume->read();
        const ResumeEntry* entry = list.find(m_request.resume->infoHash, m_request.resume->fileIndex);
        if (entry && ResumeList::worthAsking(entry->position, entry->duration))
            m_offer = entry->position;
    }
}

PlayerScreenState::~PlayerScreenState() = default;

QString PlayerScreenState::resumeText() const
{
    return m_offer ? QStringLiteral("Продолжить с ") + clock(*m_offer) : QString();
}

void PlayerScreenState::setHeldRanges(const QVariantList& ranges)
{
    if (ranges == m_heldRanges)
        return;
    m_heldRanges = ranges;
    emit heldRangesChanged();
}

void PlayerScreenState::start()
{
    m_videoReady = true;
    loadWhenReady();
}

// Called from start() and from answer(): only the call that finds the video ready, no question
// pending and a valid player loads, and m_opened keeps it to one load.
void PlayerScreenState::loadWhenReady()
{
    if (m_opened || !m_videoReady || m_offer || !m_player->isValid())
        return;
    m_opened = true;
    debugLog(QStringLiteral("[player] open ") + m_request.url.toString()
             + (m_startAt > 0 ? QStringLiteral(" from ") + clock(m_startAt) : QString()));
    m_player->load(m_request.url, m_startAt);
    m_saveTimer.start();
}

// Example: a stored 3733 s with "continue" chosen loads from 1:02:13, while "from the start" loads
// from 0. The offer is cleared before loadWhenReady(), which refuses while it is set.
void PlayerScreenState::answer(bool resume)
{
    m_startAt = resume ? *m_offer : 0;
    m_offer.reset();
    emit questionChanged();
    loadWhenReady();
}

int PlayerScreenState::nextEpisodeIndex() const
{
    const QVariantList& episodes = m_request.episodes;
    // The loop stops one short of the end: with three episodes, the second selected gives 2 and
    // the third selected gives -1.
    for (int i = 0; i + 1 < int(episodes.size()); ++i) {
        if (episodes[i].toMap().value(QStringLiteral("selected")).toBool())
            return i + 1;
    }
    return -1;
}

void PlayerScreenState::chooseEpisode(int index)
{
    // episodeChosen comes before closeRequested, so the index is known before the view pops the
    // screen.
    m_next->dismiss();
    emit episodeChosen(index);
    emit closeRequested();
}

bool PlayerScreenState::keyPressed(int qtKey, bool autoRepeat)
{
    const auto key = remoteKey(qtKey);
    if (!key)
        return false;
    // The offer of the next episode takes Select (now) and Back (stay); the rest goes on
    // to the player, whose OSD still works at the end of the file.
    if (m_next->open() && (*key == PlayerState::Key::Select || *key == PlayerState::Key::Back)) {
        // Auto-repeats of Select or Back are swallowed without acting, so a held key does not
        // accept or dismiss twice.
        if (!autoRepeat) {
            if (*key == PlayerState::Key::Select)
                m_next->accept();
            else
                m_next->dismiss();
        }
        return true;
    }
    // With no question, every key goes to the controls. With one, Up/Left pick "continue" (0),
    // Down/Right pick "from the start" (1), and every mapped key counts as used.
    if (!m_offer)
        return m_controls->press(*key, autoRepeat);
    switch (*key) {
    case PlayerState::Key::Up:
    case PlayerState::Key::Left:
        m_questionIndex = 0;
        emit questionChanged();
        break;
    case PlayerState::Key::Down:
    case PlayerState::Key::Right:
        m_questionIndex = 1;
        emit questionChanged();
        break;
    case PlayerState::Key::Select:
        if (!autoRepeat)
            answer(m_questionIndex == 0);
        break;
    case PlayerState::Key::Back:
        if (!autoRepeat)
            emit closeRequested();
        break;
    }
    return true;
}

bool PlayerScreenState::keyReleased(int qtKey, bool autoRepeat)
{
    const auto key = remoteKey(qtKey);
    return key && !m_offer && m_controls->release(*key, autoRepeat);
}

void PlayerScreenState::takeKeys(QWindow* window, bool active)
{
    // The filter moves from the old window to the new one; a repeat call with the same window only
    // changes the active flag. m_window is a QPointer, so a destroyed window reads as null.
    if (m_window != window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window)
            m_window->installEventFilter(this);
    }
    m_keysActive = active;
}

bool PlayerScreenState::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key before any item of the window sees it; other windows, other
    // events and an inactive page pass through.
    if (watched != m_window || !m_keysActive)
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return event->type() == QEvent::KeyPress ? keyPressed(key->key(), key->isAutoRepeat())
                                             : keyReleased(key->key(), key->isAutoRepeat());
}

void PlayerScreenState::savePosition()
{
    // A save needs a store, a key, a loaded file and a positive duration. At the end of a 1500 s
    // file, the entry holds 1500 as both position and duration.
    if (!m_resume || !m_request.resume || !m_loaded || m_player->duration() <= 0)
        return;
    ResumeEntry entry;
    entry.infoHash = m_request.resume->infoHash;
    entry.fileIndex = m_request.resume->fileIndex;
    entry.label = m_request.resume->label;
    entry.record = m_request.resume->record;
    entry.position = m_player->atEnd() ? m_player->duration() : m_player->position();
    entry.duration = m_player->duration();
    m_resume->save(std::move(entry));
}

void PlayerScreenState::dispose()
{
    // The position is saved first, while the player still holds it. Then the timer, the offer and
    // the player stop, the window filter is removed, and deletion waits for the event loop.
    savePosition();
    if (m_loaded)
        debugLog(QStringLiteral("[player] left at ") + clock(m_player->position()));
    m_saveTimer.stop();
    m_next->dismiss();
    m_player->stop();
    takeKeys(nullptr, false);
    deleteLater();
}

} // namespace velmor

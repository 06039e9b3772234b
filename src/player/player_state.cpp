/*
 * Turns remote-control keys into player actions and on-screen state. press routes each key to the
 * error screen, an open list, the button row or a held seek. release finishes a held seek by
 * sending its target to the player. The OSD hides after a single-shot timeout, which is held off
 * while a seek is held. m_pendingSeek keeps the last sent target until mpv reports that playback
 * restarted, so the next press builds on that target rather than on a lagging position.
 */
#include "player/player_state.h"

#include <QElapsedTimer>
#include <QVariantMap>

#include "core/clock_text.h"

namespace velmor {

namespace {

QString clock(double seconds)
{
    return QString::fromStdString(clockText(seconds));
}

} // namespace

PlayerState::PlayerState(MpvPlayer* player, QObject* parent)
    : QObject(parent), m_player(player)
{
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    // Returns milliseconds from a monotonic timer shared by the lambda; HeldSeek only compares
    // differences between these values.
    m_clock = [steady] { return steady->elapsed(); };
    m_osdTimer.setSingleShot(true);
    m_osdTimer.setInterval(std::chrono::milliseconds(4000));
    connect(&m_osdTimer, &QTimer::timeout, this, &PlayerState::hideOsd);
    if (!m_player)
        return;
    connect(m_player, &MpvPlayer::positionChanged, this, &PlayerState::timesChanged);
    connect(m_player, &MpvPlayer::durationChanged, this, &PlayerState::timesChanged);
    connect(m_player, &MpvPlayer::bufferingChanged, this, &PlayerState::stateChanged);
    connect(m_player, &MpvPlayer::tracksChanged, this, &PlayerState::stateChanged);
    // The value -1 marks no seek in flight, and seekBase then falls back to the player's position.
    connect(m_player, &MpvPlayer::playbackRestarted, this, [this] { m_pendingSeek = -1; });
    connect(m_player, &MpvPlayer::failed, this, &PlayerState::setError);
}

PlayerState::~PlayerState() = default;

void PlayerState::setOsdTimeout(std::chrono::milliseconds timeout)
{
    m_osdTimer.setInterval(timeout);
}

bool PlayerState::press(Key key, bool autoRepeat)
{
    if (!m_errorText.isEmpty()) {
        // Only "Назад" is on screen.
        if ((key == Key::Select || key == Key::Back) && !autoRepeat)
            emit leaveRequested();
        return true;
    }
    if (key == Key::Back) {
        if (autoRepeat)
            return true;
        if (!m_openList.isEmpty()) {
            m_openList.clear();
            showOsd();
            return true;
        }
        emit leaveRequested();
        return true;
    }
    // This is taken before showOsd, so a key that only brings the OSD up does not also act on the
    // row.
    const bool wasVisible = m_osdVisible;
    showOsd();
    if (!m_openList.isEmpty()) {
        const int rows = int(listRows().size());
        if (key == Key::Up && m_listIndex > 0)
            --m_listIndex;
        else if (key == Key::Down && m_listIndex + 1 < rows)
            ++m_listIndex;
        else if (key == Key::Select && !autoRepeat)
            chooseListRow();
        update();
        return true;
    }
    switch (key) {
    case Key::Select:
        if (autoRepeat)
            break;
        // Select opens the row's list only if the OSD was already showing; otherwise it toggles
        // pause.
        if (m_onRow && wasVisible) {
            openRowList();
        } else if (m_player) {
            const bool pausing = !m_player->paused();
            m_player->setPaused(pausing);
            emit pauseToggled(pausing);
        }
        break;
    case Key::Left:
    case Key::Right:
        if (m_onRow && wasVisible) {
            const int last = int(rowButtons().size()) - 1;
            // The index is clamped to the row's ends; with 3 buttons, Right at index 2 stays at 2.
            m_rowIndex = std::clamp(m_rowIndex + (key == Key::Right ? 1 : -1), 0, last);
        } else {
            m_onRow = false;
            seekKey(key == Key::Right ? 1 : -1, autoRepeat);
        }
        break;
    case Key::Up:
        if (wasVisible)
            m_onRow = false;
        break;
    case Key::Down:
        if (wasVisible)
            m_onRow = true;
        break;
    case Key::Back:
        break;
    }
    update();
    return true;
}

bool PlayerState::release(Key key, bool autoRepeat)
{
    // Only the release of a Left or Right key that started a held seek is taken; anything else
    // returns false.
    if (autoRepeat || (key != Key::Left && key != Key::Right) || !m_seek.active())
        return false;
    const double target = m_seek.release();
    m_pendingSeek = target;
    if (m_player)
        m_player->seekTo(target);
    // The OSD timeout runs from here, because showOsd kept the timer stopped while the seek was
    // held.
    m_osdTimer.start();
    update();
    return true;
}

void PlayerState::seekKey(int direction, bool autoRepeat)
{
    // A repeat in the same direction extends the current seek. A first press, or a change of
    // direction, starts a new seek from seekBase.
    if (autoRepeat && m_seek.active() && m_seek.direction() == direction) {
        m_seek.hold(m_clock());
        return;
    }
    const double duration = m_player ? m_player->duration() : 0;
    m_seek.press(seekBase(), direction, duration, m_clock());
}

double PlayerState::seekBase() const
{
    // For example, if a seek was sent to 120 s while mpv still reports 60 s, the next press starts
    // from 120.
    if (m_pendingSeek >= 0)
        return m_pendingSeek;
    return m_player ? m_player->position() : 0;
}

void PlayerState::showOsd()
{
    m_osdVisible = true;
    // A held seek keeps the OSD up; the time runs from the key's release.
    if (!m_seek.active())
        m_osdTimer.start();
    else
        m_osdTimer.stop();
}

void PlayerState::hideOsd()
{
    // A timeout that fires during a held seek leaves the OSD up.
    if (m_seek.active())
        return;
    m_osdVisible = false;
    m_onRow = false;
    m_openList.clear();
    update();
}

QStringList PlayerState::rowButtons() const
{
    QStringList buttons{audioButton, subtitlesButton};
    // The episodes button appears only when there are two or more episodes.
    if (m_episodes.size() >= 2)
        buttons << episodesButton;
    return buttons;
}

void PlayerState::openRowList()
{
    const QString button = rowButtons().value(m_rowIndex);
    m_openList = button == audioButton ? QStringLiteral("audio")
        : button == subtitlesButton    ? QStringLiteral("sub")
                                       : QStringLiteral("episodes");
    // The list opens on its selected row.
    const QVariantList rows = listRows();
    // The index starts at 0 and takes the last selected row, so a list with no row selected opens
    // at the top.
    m_listIndex = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].toMap().value(QStringLiteral("selected")).toBool())
            m_listIndex = i;
    }
}

QVariantList PlayerState::tracksOf(const QString& type) const
{
    QVariantList rows;
    if (!m_player)
        return rows;
    for (const QVariant& track : m_player->tracks()) {
        if (track.toMap().value(QStringLiteral("type")).toString() == type)
            rows << track;
    }
    return rows;
}

QVariantList PlayerState::listRows() const
{
    if (m_openList == QLatin1String("episodes"))
        return m_episodes;
    if (m_openList == QLatin1String("audio"))
        return tracksOf(QStringLiteral("audio"));
    if (m_openList != QLatin1String("sub"))
        return {};
    QVariantList rows = tracksOf(QStringLiteral("sub"));
    bool anySelected = false;
    for (const QVariant& row : rows)
        anySelected = anySelected || row.toMap().value(QStringLiteral("selected")).toBool();
    // An "off" row with id 0 heads the subtitles list and is selected when no track is. Choosing
    // it sends 0, which setSubtitleTrack turns into "no".
    rows.prepend(QVariantMap{{QStringLiteral("id"), 0},
                             {QStringLiteral("label"), subtitlesOff},
                             {QStringLiteral("selected"), !anySelected}});
    return rows;
}

QString PlayerState::listTitle() const
{
    if (m_openList == QLatin1String("audio"))
        return audioButton;
    if (m_openList == QLatin1String("sub"))
        return subtitlesButton;
    if (m_openList == QLatin1String("episodes"))
        return episodesButton;
    return {};
}

void PlayerState::chooseListRow()
{
    const QVariantMap row = listRows().value(m_listIndex).toMap();
    const QString list = m_openList;
    // The list closes before the choice is applied, even when the index has no row.
    m_openList.clear();
    if (row.isEmpty())
        return;
    if (list == QLatin1String("episodes"))
        emit episodeChosen(m_listIndex);
    else if (m_player && list == QLatin1String("audio"))
        m_player->setAudioTrack(row.value(QStringLiteral("id")).toInt());
    else if (m_player)
        m_player->setSubtitleTrack(row.value(QStringLiteral("id")).toInt());
}

void PlayerState::setEpisodes(const QVariantList& episodes)
{
    m_episodes = episodes;
    // This keeps the row index inside the buttons when the episodes button goes away: an index of
    // 2 moves to 1 once fewer than two episodes remain.
    m_rowIndex = std::min(m_rowIndex, int(rowButtons().size()) - 1);
    update();
}

void PlayerState::setError(const QString& text)
{
    m_errorText = text;
    // An empty text clears the error. A non-empty one closes any list and stops the OSD timer.
    if (!text.isEmpty()) {
        m_openList.clear();
        m_osdTimer.stop();
    }
    update();
}

QString PlayerState::seekTargetText() const
{
    return m_seek.active() ? clock(m_seek.target()) : QString();
}

QString PlayerState::positionText() const
{
    return clock(m_player ? m_player->position() : 0);
}

QString PlayerState::durationText() const
{
    return clock(m_player ? m_player->duration() : 0);
}

QString PlayerState::bufferingText() const
{
    if (!m_player || !m_player->waitingForData())
        return {};
    return QStringLiteral("Буферизация: %1%").arg(m_player->bufferingPercent());
}

} // namespace velmor

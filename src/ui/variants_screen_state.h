#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

class QNetworkAccessManager;

#include "core/torrent.h"
#include "engine/api/torrent_engine.h"
#include "ui/builtin_watch.h"
#include "ui/link_handoff.h"
#include "ui/variant_texts.h"
#include "ui/watch_road.h"

namespace velmor {

class Clipboard;
class HostChannel;
class PlayerScreenState;
class ResumeStore;
class TorrServerClient;
class PreferenceStore;
class UrlLauncher;

// What the variants screen's state needs from the app. The engine is null when it did not
// start; the others outlive every state made with them.
struct VariantsDeps {
    PreferenceStore* store = nullptr;
    TorrentEngine* engine = nullptr;
    UrlLauncher* launcher = nullptr;
    Clipboard* clipboard = nullptr;
    HostChannel* host = nullptr;
    // TorrServer is asked through it; null on a host whose TorrServe is an app the host
    // channel starts (Watch then takes that road alone).
    QNetworkAccessManager* network = nullptr;
    RoadTimings timings;
    RoadClock* clock = nullptr;   // null: the steady clock
    // The in-app player: whether this app offers it, and where it keeps positions.
    bool builtinPlayer = false;
    ResumeStore* resume = nullptr;
};

// State of the details screen of one catalog record: the selected variant, the streaming
// overlay's values, and the Watch and Download actions. What the screen keeps in the engine
// is held by its built-in road (BuiltinWatch).
// Every change is one state update: fields change, then stateChanged() is emitted once.
//
// Lifetime: the view calls dispose() when the screen goes; the state then counts as gone
// (mounted() is false, toasts are dropped) and deletes itself once no action of it is still
// running, so a running coroutine may keep using `this` and check mounted() after each wait.
class VariantsScreenState : public QObject, public WatchOverlay {
    Q_OBJECT
    // The record.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString posterUrl READ posterUrl CONSTANT)
    Q_PROPERTY(QVariantList genreIds READ genreIds CONSTANT)
    Q_PROPERTY(QString overview READ overview CONSTANT)
    Q_PROPERTY(bool hasOverview READ hasOverview CONSTANT)
    Q_PROPERTY(double rating READ rating CONSTANT)
    Q_PROPERTY(QVariantList variants READ variants CONSTANT)
    Q_PROPERTY(int variantCount READ variantCount CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    // Header chips: the variant count (several variants) or the best variant's size (one or
    // none, when its size text is not empty); the rating when above 0.
    Q_PROPERTY(bool showVariantsChip READ showVariantsChip CONSTANT)
    Q_PROPERTY(bool showSizeChip READ showSizeChip CONSTANT)
    Q_PROPERTY(bool showRatingChip READ showRatingChip CONSTANT)
    Q_PROPERTY(QString bestSize READ bestSize CONSTANT)
    Q_PROPERTY(QString seedsText READ seedsText CONSTANT)
    Q_PROPERTY(QString peersText READ peersText CONSTANT)
    // What changes.
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY stateChanged)
    Q_PROPERTY(bool preparing READ preparing WRITE setPreparing NOTIFY stateChanged)
    Q_PROPERTY(int seeds READ seeds WRITE setSeeds NOTIFY stateChanged)
    Q_PROPERTY(int peers READ peers WRITE setPeers NOTIFY stateChanged)
    Q_PROPERTY(qint64 rate READ rate WRITE setRate NOTIFY stateChanged)
    Q_PROPERTY(double buffer READ buffer WRITE setBuffer NOTIFY stateChanged)
    Q_PROPERTY(QString bufferText READ bufferText NOTIFY stateChanged)
    Q_PROPERTY(QString rateText READ rateText NOTIFY stateChanged)
    // Said in the overlay while a stream gets no data: "" or "Раздача не отдаёт данные уже 15 с".
    Q_PROPERTY(QString stallText READ stallText NOTIFY stateChanged)
    // The episode dialog's rows while it is open ({fileIndex, label, size}); empty otherwise.
    Q_PROPERTY(QVariantList episodes READ episodes NOTIFY stateChanged)

public:
    static inline const QString noVariantsToast = QStringLiteral("Нет доступных раздач");
    static inline const QString torrServeToast = QStringLiteral(
        "Для просмотра нужен TorrServe (не найден). magnet скопирован — установите TorrServe MatriX и повторите.");
    static inline const QString engineAbsentToast =
        QStringLiteral("Движок недоступен — открываю magnet…");
    // The release's link is not a magnet link: nothing is opened and nothing is copied.
    static inline const QString badMagnetToast =
        QStringLiteral("Ссылка раздачи не является magnet-ссылкой — ничего не скопировано");

    VariantsScreenState(Torrent record, VariantsDeps deps, QObject* parent = nullptr);
    ~VariantsScreenState() override;

    const Torrent& record() const { return m_record; }
    bool mounted() const override { return m_mounted; }
    // The screen is gone: cancel the monitor, drop later toasts, delete when idle.
    Q_INVOKABLE void dispose();

    // The buttons: Watch and Download with the selected variant's magnet link.
    Q_INVOKABLE void watchSelected();
    Q_INVOKABLE void downloadSelected();

    // Dispatch.
    QCoro::Task<> watch(QString magnet);
    QCoro::Task<> download(QString magnet);
    QCoro::Task<> openTorrServe(QString magnet);
    // Watch through the TorrServer `client` names; failures end in the TorrServe toast with
    // the magnet link on the clipboard.
    QCoro::Task<> watchWithTorrServer(TorrServerClient& client, QString magnet, QString player, QString label);
    QCoro::Task<> openStream(QString url, QString copyText, QString player, QString label);
    QCoro::Task<bool> openExternal(QString url, QString appId, QString mimeType);
    // A toast while the screen is shown; nothing once it is gone.
    void notify(const QString& text);

    // The road through the built-in engine; null when the engine did not start.
    BuiltinWatch* builtinWatch() const { return m_builtin.get(); }
    // The episode dialog: opens with one row per file and gives the chosen file's engine index.
    QCoro::Task<std::optional<int>> pickEpisode(QList<TorrentFileEntry> files) override;
    // The episode dialog's answers: a row's engine file index, or nothing (Отмена, back, a tap
    // outside, the screen going).
    Q_INVOKABLE void chooseEpisode(int fileIndex);
    Q_INVOKABLE void cancelEpisode();
    QVariantList episodes() const { return m_episodes; }
    QString prettyEpisode(const QString& name, int position) const;

    // A byte count as text: one decimal and "B", "KB", "MB" or "GB" in steps of 1024.
    static QString fmtBytes(double bytes) { return variant_texts::bytes(bytes); }
    Q_INVOKABLE QString formatBytes(double bytes) const { return fmtBytes(bytes); }

    QString title() const;
    QString posterUrl() const;
    QVariantList genreIds() const;
    QString overview() const;
    bool hasOverview() const { return !m_record.overview.empty(); }
    double rating() const { return m_record.rating; }
    QVariantList variants() const { return variant_texts::rows(m_record); }
    int variantCount() const { return static_cast<int>(m_record.variants.size()); }
    QString heading() const { return variant_texts::heading(variantCount()); }
    bool showVariantsChip() const { return variantCount() > 1; }
    bool showSizeChip() const;
    bool showRatingChip() const { return m_record.rating > 0; }
    QString bestSize() const;
    QString seedsText() const { return variant_texts::seeds(m_record); }
    QString peersText() const { return variant_texts::peers(m_record); }

    int selected() const { return m_selected; }
    void setSelected(int index);
    bool preparing() const { return m_preparing; }
    void setPreparing(bool on) override;
    int seeds() const { return m_seeds; }
    void setSeeds(int seeds) override;
    int peers() const { return m_peers; }
    void setPeers(int peers) override;
    qint64 rate() const { return m_rate; }
    void setRate(qint64 rate) override;
    double buffer() const { return m_buffer; }
    void setBuffer(double buffer) override;
    QString bufferText() const { return variant_texts::buffer(m_buffer); }
    QString rateText() const { return fmtBytes(double(m_rate)) + QStringLiteral("/с"); }
    // How long the stream being prepared has had no data, in seconds; 0 while data comes.
    int stalledFor() const { return m_stalledFor; }
    void setStalledFor(int seconds) override;
    QString stallText() const { return variant_texts::stall(m_stalledFor); }

    // The magnet link of the selected variant; "" when the record has no variants.
    QString selectedMagnet() const;

signals:
    void stateChanged();
    void toastRequested(const QString& text);
    // A Watch or Download press has run to its end (tests wait on it).
    void actionFinished();
    // The episode dialog has closed; `chosen` false when it was cancelled.
    void episodeChoiceEnded(bool chosen, int fileIndex);
    // A stream plays in the player screen: the view pushes it with this state, which it
    // then owns (PlayerScreenState::dispose when the screen goes).
    void playerRequested(velmor::PlayerScreenState* player);

private:
    // Held by every running action, so that dispose() deletes the state only when idle.
    class Busy {
    public:
        explicit Busy(VariantsScreenState& state);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    private:
        VariantsScreenState& m_state;
    };

    QCoro::Task<> runWatch(QString magnet);
    // Another episode of the torrent playing (its position in m_playlist): its stream, then
    // a new player screen.
    QCoro::Task<> playEpisode(int position);
    QCoro::Task<> runDownload(QString magnet);
    // Runs a road to its stream URL and hands that to the player, or the magnet link when
    // the road fails.
    QCoro::Task<> watchBy(WatchRoad& road, QString magnet, QString uri, QString player, QString label);
    QString readChoice(const QString& key, const QString& fallback) const;
    // Plays a local stream in the player screen; false when libmpv is not at hand.
    bool openPlayer(const QString& url, const QString& magnet);
    // The desktop's engine choice, which asks TorrServer; false when Watch is to go on with
    // the built-in engine.
    QCoro::Task<bool> watchByEngineChoice(QString stored, QString magnet, QString player, QString label);
    void update();

    Torrent m_record;
    VariantsDeps m_deps;
    bool m_mounted = true;
    int m_running = 0;

    int m_selected = 0;
    bool m_preparing = false;
    // The file the last Watch chose (-1: the engine picks) and its label: where the
    // player keeps its position.
    int m_watchedFile = -1;
    QString m_watchedLabel;
    int m_seeds = 0;
    int m_peers = 0;
    qint64 m_rate = 0;
    double m_buffer = 0.0;
    int m_stalledFor = 0;
    // What may leave the app: the magnet check, the streams, the launcher and clipboard.
    LinkHandoff m_handoff;
    QVariantList m_episodes;
    // The torrent's episodes of the last Watch ({fileIndex, label}), in the dialog's order;
    // empty for a single video.
    QVariantList m_playlist;
    std::unique_ptr<BuiltinWatch> m_builtin;
};

} // namespace velmor

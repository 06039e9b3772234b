#pragma once

#include <QObject>

#include "services/velmor_updater.h"

class QNetworkAccessManager;

namespace velmor {

class Clipboard;
class FavoritesService;
class HostChannel;
class PreferenceStore;
class ResumeStore;
class SearchApi;
class TorrentEngine;
class UrlLauncher;
class VelmorUpdater;

// What the screens use of the app: its services, all made and owned by the app, which
// outlives every screen. A test builds one of its own with fakes.
struct AppServices {
    PreferenceStore* store = nullptr;
    SearchApi* search = nullptr;
    FavoritesService* favorites = nullptr;
    VelmorUpdater* updater = nullptr;
    UrlLauncher* launcher = nullptr;
    Clipboard* clipboard = nullptr;
    HostChannel* host = nullptr;
    // TorrServer is asked through it.
    QNetworkAccessManager* network = nullptr;
    ResumeStore* resume = nullptr;
    // Null until its start has ended, and after a failed start.
    TorrentEngine* engine = nullptr;
    // Whether this app offers the in-app player.
    bool builtinPlayer = false;
};

// The app's services as the views hand them to the screen states QML makes itself
// (favorites, settings) and to the update dialog's host.
class ServiceHub : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmor::UpdateOffers* updateOffers READ updateOffers CONSTANT)
public:
    explicit ServiceHub(const AppServices& services, QObject* parent = nullptr)
        : QObject(parent)
        , m_services(services)
    {
    }

    const AppServices& services() const { return m_services; }
    UpdateOffers* updateOffers() const;

private:
    const AppServices& m_services;
};

} // namespace velmor

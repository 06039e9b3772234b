/*
 * Registers the app's C++ classes with QML under module "Velmor.Native" 1.0, and a second call
 * does nothing. Creatable types can be declared as elements in QML. Uncreatable ones can only be
 * used as types of objects made in C++, and declaring one in QML fails with the given message.
 * Each singleton is built by a factory for each engine.
 */
#include "ui/qml_types.h"

#include <QtQml>

#include "ui/dpad/arrangement_focus.h"
#include "ui/back_key_catcher.h"
#include "ui/dpad/focus_group.h"
#include "ui/dpad/focus_handle.h"
#include "ui/dpad/focus_target.h"
#include "ui/dpad/navigation_root.h"
#include "ui/app_services.h"
#include "ui/content_model.h"
#include "ui/continue_watching.h"
#include "ui/favorites_screen_state.h"
#include "ui/home_screen_state.h"
#include "ui/listening_run.h"
#include "ui/settings_screen_state.h"
#include "services/update_offer.h"
#include "services/velmor_updater.h"
#include "ui/tile_labels.h"
#include "ui/toaster.h"
#include "ui/variants_screen_factory.h"
#include "ui/variants_screen_state.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "player/player_state.h"
#include "ui/player_screen_state.h"
#include "ui/next_episode_offer.h"

namespace velmor {

void registerQmlTypes()
{
    // A function-local static flag: the first call registers, and later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Registrations are added here, one line per type.
    qmlRegisterType<FocusTarget>("Velmor.Native", 1, 0, "FocusTarget");
    qmlRegisterType<FocusHandle>("Velmor.Native", 1, 0, "FocusHandle");
    qmlRegisterType<NavigationRoot>("Velmor.Native", 1, 0, "NavigationRoot");
    // FocusGroup is reached only as an attached property, so declaring it as an element gives this
    // message.
    qmlRegisterUncreatableType<FocusGroup>("Velmor.Native", 1, 0, "FocusGroup",
                                           QStringLiteral("an attached property: FocusGroup.enabled"));
    // Each QML engine calls this factory once and takes ownership of the object it returns, so
    // every engine gets its own ArrangementFocus.
    qmlRegisterSingletonType<ArrangementFocus>("Velmor.Native", 1, 0, "ArrangementFocus",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ArrangementFocus; });
    qmlRegisterType<Toaster>("Velmor.Native", 1, 0, "Toaster");
    // The same factory pattern, except that QML sees TileLabels under the name Labels.
    qmlRegisterSingletonType<TileLabels>("Velmor.Native", 1, 0, "Labels",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new TileLabels; });
    // From here on, uncreatable types reach QML only as objects already made in C++.
    qmlRegisterUncreatableType<HomeScreenState>("Velmor.Native", 1, 0, "HomeScreenState",
                                                QStringLiteral("owned by the app"));
    qmlRegisterUncreatableType<ListeningRun>("Velmor.Native", 1, 0, "ListeningRun",
                                             QStringLiteral("created by a voice search"));
    qmlRegisterType<BackKeyCatcher>("Velmor.Native", 1, 0, "BackKeyCatcher");
    qmlRegisterType<SettingsScreenState>("Velmor.Native", 1, 0, "SettingsScreenState");
    qmlRegisterUncreatableType<UpdateOffer>("Velmor.Native", 1, 0, "UpdateOffer",
                                            QStringLiteral("made by the update check"));
    qmlRegisterUncreatableType<UpdateOffers>("Velmor.Native", 1, 0, "UpdateOffers",
                                             QStringLiteral("owned by the app's update check"));
    qmlRegisterUncreatableType<ServiceHub>("Velmor.Native", 1, 0, "ServiceHub",
                                           QStringLiteral("owned by the app"));
    qmlRegisterUncreatableType<ContentModel>("Velmor.Native", 1, 0, "ContentModel",
                                             QStringLiteral("owned by the home screen"));
    qmlRegisterUncreatableType<ContinueWatching>("Velmor.Native", 1, 0, "ContinueWatching",
                                                 QStringLiteral("owned by the app"));
    qmlRegisterType<FavoritesScreenState>("Velmor.Native", 1, 0, "FavoritesScreenState");
    qmlRegisterUncreatableType<VariantsScreenState>("Velmor.Native", 1, 0, "VariantsScreenState",
                                                    QStringLiteral("made by VariantsScreenFactory"));
    // The video item is creatable so a view can place it. MpvPlayer, PlayerState and
    // NextEpisodeOffer below are reached only through the PlayerScreenState that constructs them.
    qmlRegisterType<MpvVideoItem>("Velmor.Native", 1, 0, "MpvVideoItem");
    qmlRegisterUncreatableType<MpvPlayer>("Velmor.Native", 1, 0, "MpvPlayer",
                                          QStringLiteral("owned by the player screen's state"));
    qmlRegisterUncreatableType<PlayerState>("Velmor.Native", 1, 0, "PlayerState",
                                            QStringLiteral("owned by the player screen's state"));
    qmlRegisterUncreatableType<NextEpisodeOffer>("Velmor.Native", 1, 0, "NextEpisodeOffer",
                                                 QStringLiteral("owned by the player screen's state"));
    // PlayerScreenState itself is constructed in C++ from a PlayRequest, never in QML.
    qmlRegisterUncreatableType<PlayerScreenState>("Velmor.Native", 1, 0, "PlayerScreenState",
                                                  QStringLiteral("made by the Watch action"));
    qmlRegisterUncreatableType<VariantsScreenFactory>("Velmor.Native", 1, 0, "VariantsScreenFactory",
                                                      QStringLiteral("owned by the app"));
}

} // namespace velmor

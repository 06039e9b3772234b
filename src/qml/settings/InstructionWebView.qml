import QtQuick
import QtWebEngine

// The instruction page in Qt WebEngine. It stays local: only the bundled page may load,
// every other navigation is refused. Arrow keys scroll it once it has the focus.
WebEngineView {
    id: view

    property bool pageReady: false
    property string pageError: ""

    readonly property url home: "qrc:/velmor/instruction/instruction.html"

    url: home
    backgroundColor: "#1A2233"
    settings.javascriptEnabled: false
    settings.localContentCanAccessRemoteUrls: false
    settings.pluginsEnabled: false

    onLoadingChanged: function(info) {
        if (info.status === WebEngineLoadingInfo.LoadSucceededStatus) {
            pageReady = true
            view.forceActiveFocus()
        } else if (info.status === WebEngineLoadingInfo.LoadFailedStatus && !pageReady) {
            pageError = "Не удалось открыть инструкцию: " + info.errorString
        }
    }
    onNavigationRequested: function(request) {
        if (request.url.toString().split("#")[0] !== view.home.toString())
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }

}

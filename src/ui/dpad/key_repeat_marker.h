#pragma once

#include <optional>

#include <QObject>

namespace velmor {

// Marks the repeats of a held key that X11 delivers unmarked. X11 repeats a held key as
// release/press pairs that share the server's timestamp; Qt's xcb plugin marks a pair as
// auto-repeat only when the press is already queued as it reads the release, so under load
// some pairs arrive as fresh presses - and a held back key would close the layer and then
// the app. Installed on the application (its filter sees every event before the windows'
// own filters) where the platform is xcb. Events without a timestamp (the gamepad's) pass.
class KeyRepeatMarker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Release {
        int key;
        quint64 timestamp;
    };
    std::optional<Release> m_lastRelease;
};

} // namespace velmor

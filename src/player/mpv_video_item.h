#pragma once

#include <memory>

#include <QPointer>
#include <QQuickFramebufferObject>

#include "player/mpv_player.h"

namespace velmor {

class FrameRelay;

// The picture of an MpvPlayer in the Qt Quick scene (QML: MpvVideoItem { player: ... }).
// Drawn with libmpv's render API into a framebuffer object on the scene graph's render
// thread; needs the scene graph on OpenGL. Without a player it stays empty.
class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    Q_PROPERTY(velmor::MpvPlayer* player READ player WRITE setPlayer NOTIFY playerChanged)
    // Pictures drawn so far (the first one tells that playback shows).
    Q_PROPERTY(int framesDrawn READ framesDrawn NOTIFY frameDrawn)
    // True once mpv may open a file: its pictures have a place to go (the render context
    // exists), or they never will (a scene graph without OpenGL; sound still plays). A file
    // loaded earlier would lose its video track.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit MpvVideoItem(QQuickItem* parent = nullptr);
    ~MpvVideoItem() override;

    MpvPlayer* player() const { return m_player; }
    void setPlayer(MpvPlayer* player);
    int framesDrawn() const { return m_framesDrawn; }
    bool ready() const { return m_ready; }
    // Whether this process's scene graph runs on OpenGL, which the render API needs.
    static bool canDraw();

    Renderer* createRenderer() const override;

signals:
    void playerChanged();
    // A picture of the video reached the scene.
    void frameDrawn();
    void readyChanged();

private:
    friend class MpvRenderer;
    Q_INVOKABLE void countFrame();
    Q_INVOKABLE void markReady();

    QPointer<MpvPlayer> m_player;
    std::shared_ptr<FrameRelay> m_relay;
    int m_framesDrawn = 0;
    bool m_ready = false;
};

} // namespace velmor

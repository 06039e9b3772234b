#include "player/mpv_video_item.h"

#include <mutex>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>

namespace velmor {

// Carries mpv's "a new picture is ready" (called on one of mpv's threads) and the
// renderer's "a picture was drawn" (render thread) to the item on the UI thread. The item
// detaches itself when it goes; the lock keeps it alive while a call is being queued.
class FrameRelay {
public:
    explicit FrameRelay(MpvVideoItem* item) : m_item(item) {}

    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_item = nullptr;
    }
    void requestUpdate()
    {
        std::lock_guard lock(m_mutex);
        if (m_item)
            QMetaObject::invokeMethod(m_item, "update", Qt::QueuedConnection);
    }
    void drawing()
    {
        std::lock_guard lock(m_mutex);
        if (m_item)
            QMetaObject::invokeMethod(m_item, "markReady", Qt::QueuedConnection);
    }
    void frameDrawn()
    {
        std::lock_guard lock(m_mutex);
        if (m_item)
            QMetaObject::invokeMethod(m_item, "countFrame", Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    MpvVideoItem* m_item;
};

namespace {

void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

} // namespace

// Lives on the render thread. Holds the core so that its render context is freed before
// the core can be destroyed, as libmpv requires.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit MpvRenderer(std::shared_ptr<FrameRelay> relay) : m_relay(std::move(relay)) {}

    ~MpvRenderer() override
    {
        if (m_context)
            m_core->api().renderContextFree(m_context);
    }

    void synchronize(QQuickFramebufferObject* item) override
    {
        auto* video = static_cast<MpvVideoItem*>(item);
        MpvCore core = video->player() ? video->player()->core() : MpvCore{};
        if (core == m_core)
            return;
        if (m_context) {
            m_core->api().renderContextFree(m_context);
            m_context = nullptr;
        }
        m_core = std::move(core);
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        return new QOpenGLFramebufferObject(size, format);
    }

    // Qt has bound the framebuffer object and wrapped the call as external commands.
    void render() override
    {
        if (!m_core)
            return;
        if (!m_context && !createContext())
            return;
        QOpenGLFramebufferObject* target = framebufferObject();
        mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const bool newFrame = m_core->api().renderContextUpdate(m_context) & MPV_RENDER_UPDATE_FRAME;
        m_core->api().renderContextRender(m_context, params);
        if (newFrame)
            m_relay->frameDrawn();
    }

private:
    bool createContext()
    {
        mpv_opengl_init_params gl{};
        gl.get_proc_address = procAddress;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (m_core->api().renderContextCreate(&m_context, m_core->handle(), params) < 0) {
            m_context = nullptr;
            m_core.reset();   // no second try for this core
            return false;
        }
        m_core->api().renderContextSetUpdateCallback(m_context, [](void* relay) {
            static_cast<FrameRelay*>(relay)->requestUpdate();
        }, m_relay.get());
        m_relay->drawing();
        return true;
    }

    std::shared_ptr<FrameRelay> m_relay;
    MpvCore m_core;
    mpv_render_context* m_context = nullptr;
};

MpvVideoItem::MpvVideoItem(QQuickItem* parent)
    : QQuickFramebufferObject(parent), m_relay(std::make_shared<FrameRelay>(this)),
      m_ready(!canDraw())
{
}

MpvVideoItem::~MpvVideoItem()
{
    m_relay->detach();
}

void MpvVideoItem::setPlayer(MpvPlayer* player)
{
    if (m_player == player)
        return;
    m_player = player;
    emit playerChanged();
    update();
}

bool MpvVideoItem::canDraw()
{
    const auto api = QQuickWindow::graphicsApi();
    return api == QSGRendererInterface::OpenGL;
}

void MpvVideoItem::markReady()
{
    if (m_ready)
        return;
    m_ready = true;
    emit readyChanged();
}

QQuickFramebufferObject::Renderer* MpvVideoItem::createRenderer() const
{
    return new MpvRenderer(m_relay);
}

void MpvVideoItem::countFrame()
{
    ++m_framesDrawn;
    emit frameDrawn();
}

} // namespace velmor

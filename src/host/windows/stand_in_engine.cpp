/*
 * Implements the UI engine interface with view controllers that own a plain child window and paint
 * only a background fill. The window starts under the message-only parent, and a one-shot timer on
 * it plays the part of the engine's frame. A redraw request marks a frame pending and arms the
 * timer. When the timer fires, the window is repainted and the next-frame callback runs once.
 * Options taken from the entry-point arguments can make creation fail, hold frames until
 * releaseFrameMessage arrives, or append one line per event to a report file.
 */
#include "host/windows/stand_in_engine.h"

#include <objbase.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <string_view>

namespace velmor::host {
namespace {

// The only timer id the view uses; viewProc acts only on WM_TIMER carrying this id and kills the
// timer before drawing, so each arming yields one frame.
constexpr UINT_PTR frameTimer = 1;
// SetTimer with the same id restarts the timer. Example: a redraw asked for 40 ms after creation
// moves the first frame to about 100 ms after that redraw.
constexpr UINT frameDelayMs = 100;
constexpr COLORREF backgroundColour = RGB(0x0F, 0x17, 0x2A);

// Options parsed from the entry-point arguments; the defaults give a view that draws its first
// frame on its own.
struct StandInOptions {
    bool fail = false;
    bool holdFrame = false;
    std::string reportPath;
};

// Unknown arguments are ignored and repeated flags set the same field again. With the report
// option compiled in, the last "--standin-report=" wins. Example: "--standin-report=out.txt" gives
// reportPath "out.txt".
StandInOptions readOptions(const std::vector<std::string>& arguments)
{
    StandInOptions options;
    for (const std::string& arg : arguments) {
        if (arg == "--standin-fail")
            options.fail = true;
        else if (arg == "--standin-hold-frame")
            options.holdFrame = true;
#ifdef VELMOR_STANDIN_REPORT
        else if (constexpr std::string_view report = "--standin-report="; arg.starts_with(report))
            options.reportPath = arg.substr(report.size());
#endif
    }
    return options;
}

// The COM apartment of the thread the engine is created on, as an engine would need it.
const char* apartmentName()
{
    // A failed query reports "none"; neutral and any other apartment types fall to "other".
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return "none";
    switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
        return "single-threaded";
    case APTTYPE_MTA:
        return "multi-threaded";
    default:
        return "other";
    }
}

// Records only its name; owned by the controller's m_registrars, so the returned pointer lives as
// long as the controller.
class StandInRegistrar : public PluginRegistrar {
public:
    explicit StandInRegistrar(std::string name) : m_name(std::move(name)) {}
    std::string_view name() const override { return m_name; }

private:
    std::string m_name;
};

class StandInViewController : public ViewController {
public:
    // The report is opened in append mode, so lines from several runs pile up. Each run starts
    // with "view WxH" (for example "view 800x600"), then one "arg" line per argument, then the
    // apartment.
    StandInViewController(int width, int height, const EngineProject& project, StandInOptions options)
        : m_options(std::move(options))
    {
        if (!m_options.reportPath.empty())
            m_report.open(m_options.reportPath, std::ios::app);
        report("view " + std::to_string(width) + "x" + std::to_string(height));
        for (const std::string& arg : project.entryPointArguments)
            report("arg " + arg);
        report(std::string("apartment ") + apartmentName());

        registerViewClass();
        // Made under the message-only parent, as an engine's view is; the host re-parents it.
        m_view = CreateWindowExW(0, StandInEngine::viewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0,
                                 width, height, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
        // viewProc finds the controller through this slot; messages sent during CreateWindowExW
        // see no pointer and get default handling.
        SetWindowLongPtrW(m_view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // Set before the first request, so with hold-frame that request only marks a frame pending
        // and arms no timer.
        m_holding = m_options.holdFrame;
        requestFrame();   // the engine draws its first frame on its own
    }

    // The pointer is cleared before DestroyWindow, so messages sent while the window goes no
    // longer reach this object.
    ~StandInViewController() override
    {
        report("destroyed");
        if (m_view) {
            SetWindowLongPtrW(m_view, GWLP_USERDATA, 0);
            DestroyWindow(m_view);
        }
    }

    // Always true: the failing case never constructs a controller, because createViewController
    // returns null first.
    bool hasEngine() const override { return true; }
    NativeWindow viewWindow() const override { return m_view; }
    std::optional<std::intptr_t> handleTopLevelMessage(const NativeMessage&) override { return std::nullopt; }

    // Replaces any earlier callback; only the latest one runs at the next frame.
    void setNextFrameCallback(std::function<void()> callback) override
    {
        m_nextFrame = std::move(callback);
    }

    // Arms the timer again even when a frame is already pending; under a hold it only marks the
    // frame pending.
    void forceRedraw() override
    {
        report("redraw");
        requestFrame();
    }

    void reloadSystemFonts() override { report("fonts"); }

    // Each call adds a new registrar, even for a name already asked for.
    PluginRegistrar* pluginRegistrar(std::string_view pluginName) override
    {
        report("registrar " + std::string(pluginName));
        m_registrars.push_back(std::make_unique<StandInRegistrar>(std::string(pluginName)));
        return m_registrars.back().get();
    }

private:
    static void registerViewClass()
    {
        WNDCLASSW viewClass{};
        viewClass.lpfnWndProc = viewProc;
        viewClass.hInstance = GetModuleHandleW(nullptr);
        viewClass.lpszClassName = StandInEngine::viewClassName;
        viewClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        RegisterClassW(&viewClass);   // fails harmlessly when already registered
    }

    // Timers with other ids, other messages, and windows without a stored controller all go to
    // DefWindowProcW.
    static LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        auto* that = reinterpret_cast<StandInViewController*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (that) {
            switch (message) {
            case WM_TIMER:
                if (wparam == frameTimer) {
                    KillTimer(window, frameTimer);
                    that->drawFrame();
                    return 0;
                }
                break;
            // Lifts the hold and requests a frame, so a frame follows about 100 ms after the
            // release even if nobody asked for a redraw.
            case StandInEngine::releaseFrameMessage:
                that->m_holding = false;
                that->requestFrame();
                return 0;
            // Creates and deletes the brush on each paint and fills only the region that needs
            // painting.
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window, &paint);
                HBRUSH brush = CreateSolidBrush(backgroundColour);
                FillRect(dc, &paint.rcPaint, brush);
                DeleteObject(brush);
                EndPaint(window, &paint);
                return 0;
            }
            }
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    // The pending flag is set even while holding, so the release still draws the frame that was
    // asked for.
    void requestFrame()
    {
        m_framePending = true;
        if (!m_holding)
            SetTimer(m_view, frameTimer, frameDelayMs, nullptr);
    }

    // A frame is "drawn"; the next-frame callback runs once.
    void drawFrame()
    {
        // Without a pending request, nothing is drawn, reported or called back.
        if (!m_framePending)
            return;
        m_framePending = false;
        // RDW_UPDATENOW paints synchronously, so the fill is on screen before the callback shows
        // the host window.
        RedrawWindow(m_view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        report("frame");
        if (m_nextFrame) {
            // The callback is taken out and cleared before it runs. It therefore runs once, and it
            // may set a new callback without that callback being erased.
            auto callback = std::move(m_nextFrame);
            m_nextFrame = nullptr;
            callback();
        }
    }

    void report(const std::string& line)
    {
        // std::endl flushes, so a reader of the file sees each line as soon as it is written.
        if (m_report.is_open())
            m_report << line << std::endl;
    }

    StandInOptions m_options;
    std::ofstream m_report;
    HWND m_view = nullptr;
    // While true, requestFrame arms no timer; only releaseFrameMessage clears it.
    bool m_holding = false;
    bool m_framePending = false;
    std::function<void()> m_nextFrame;
    std::vector<std::unique_ptr<StandInRegistrar>> m_registrars;
};

} // namespace

std::unique_ptr<ViewController> StandInEngine::createViewController(int width, int height,
                                                                    const EngineProject& project)
{
    StandInOptions options = readOptions(project.entryPointArguments);
    // The host treats this null as a failed view.
    if (options.fail)
        return nullptr;
    return std::make_unique<StandInViewController>(width, height, project, std::move(options));
}

// Falls back to 96 when the query fails. Example: a monitor at 150 % yields 144.
unsigned StandInEngine::monitorDpi(NativeMonitor monitor)
{
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (FAILED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return 96;
    return dpiX;
}

std::unique_ptr<UiEngine> createUiEngine()
{
    return std::make_unique<StandInEngine>();
}

} // namespace velmor::host

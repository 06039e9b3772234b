// The window in process, with an engine of the test's own that records what the host asks.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/windows/host_window.h"
#include "host/windows/stand_in_engine.h"

using namespace velmor::host;

namespace {

// Runs the message loop until the condition holds, at most the bound.
template <typename Condition>
bool pumpUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    // The deadline is fixed once, and the condition is checked before it, so a condition that
    // already holds returns true without pumping; an always-false condition turns the call into a
    // timed pump that returns false.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // With no handles, this waits up to 50 ms for any queued input (QS_ALLINPUT), so the loop
        // neither spins nor oversleeps a message; the inner loop then drains every message of this
        // thread before the condition is checked again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Asks for the host's class by name in this module; a nonzero result means it is registered. The
// first test uses this to follow the class through the life of the window objects.
bool windowClassRegistered()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::windowClassName, &info) != 0;
}

// An engine whose view is a plain STATIC window and whose controller logs every call.
struct RecordingEngine : UiEngine {
    // Each controller and engine call appends one string here, in call order; tests compare the
    // whole sequence or its last entry.
    std::vector<std::string> calls;
    // When set, viewWindow returns nullptr, which the tests expect to make HostWindow::create
    // fail.
    bool failView = false;
    // Keeps the callback the host hands over, so a test can fire the first frame by hand.
    std::function<void()> nextFrame;

    struct Controller : ViewController {
        RecordingEngine& engine;
        HWND view;
        // The view starts under HWND_MESSAGE; the test later checks that its parent is the host
        // window, so the host must re-parent it.
        explicit Controller(RecordingEngine& e)
            : engine(e)
            , view(CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                   HWND_MESSAGE, nullptr, nullptr, nullptr))
        {
        }
        // Logs "destroy" before destroying the view, so a test can tell when the host released the
        // controller.
        ~Controller() override
        {
            engine.calls.push_back("destroy");
            DestroyWindow(view);
        }
        bool hasEngine() const override { return true; }
        NativeWindow viewWindow() const override { return engine.failView ? nullptr : view; }
        // Declines every top-level message by returning nullopt.
        std::optional<std::intptr_t> handleTopLevelMessage(const NativeMessage&) override { return std::nullopt; }
        void setNextFrameCallback(std::function<void()> callback) override
        {
            engine.calls.push_back("next-frame-callback");
            engine.nextFrame = std::move(callback);
        }
        void forceRedraw() override { engine.calls.push_back("force-redraw"); }
        void reloadSystemFonts() override { engine.calls.push_back("reload-fonts"); }
        // Logs each requested name and returns nullptr; the order of these entries is part of the
        // expected sequence.
        PluginRegistrar* pluginRegistrar(std::string_view name) override
        {
            engine.calls.push_back("registrar " + std::string(name));
            return nullptr;
        }
    };

    // Logs the size it was asked for as "create WxH"; the second test expects the client-area size
    // here.
    std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject&) override
    {
        calls.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
        return std::make_unique<Controller>(*this);
    }
    // 96 is the Windows baseline DPI of 100% scaling.
    unsigned monitorDpi(NativeMonitor) override { return 96; }
    void resyncOutputStreams() override {}
};

// Records WM_SHOWWINDOW sent to windows of the host's class on this thread.
int g_showMessages = 0;
// A WH_CALLWNDPROC hook: lparam points to the CWPSTRUCT of a sent message. Only WM_SHOWWINDOW with
// a nonzero wParam (being shown, not hidden) counts, and only for windows of the host's class, so
// the STATIC view never counts. A failed GetClassNameW returns 0 and is not counted. Every call is
// passed on with CallNextHookEx.
LRESULT CALLBACK countShowMessages(int code, WPARAM wparam, LPARAM lparam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    wchar_t className[64] = {};
    if (code == HC_ACTION && sent->message == WM_SHOWWINDOW && sent->wParam
        && GetClassNameW(sent->hwnd, className, 64) && std::wstring(className) == Win32Window::windowClassName)
        ++g_showMessages;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Registry path under HKEY_CURRENT_USER where the title-bar test writes AppsUseLightTheme.
const wchar_t* personalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A value writes a 4-byte REG_DWORD; nullopt deletes the value. This changes the current user's
// real registry, and the last test deletes the value at its end rather than restoring any earlier
// one.
void setAppsUseLightTheme(std::optional<DWORD> value)
{
    if (value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme", REG_DWORD, &*value, sizeof(DWORD));
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme");
    }
}

} // namespace

TEST(HostWindow, ClassRegisteredWhileAWindowObjectLives)
{
    // Needs a process with no host window object alive; a test that left one alive would make this
    // fail.
    ASSERT_FALSE(windowClassRegistered());
    RecordingEngine engine;
    // Two objects share one engine; each create registers or reuses the one class.
    auto first = std::make_unique<HostWindow>(engine, EngineProject{});
    auto second = std::make_unique<HostWindow>(engine, EngineProject{});
    ASSERT_TRUE(first->create(L"VELMOR", {10, 10}, {400, 300}));
    ASSERT_TRUE(second->create(L"VELMOR", {10, 10}, {400, 300}));
    EXPECT_TRUE(windowClassRegistered());
    EXPECT_EQ(Win32Window::liveWindowCount(), 2);

    // Destroying one of two objects must leave the class for the other.
    first.reset();
    EXPECT_TRUE(windowClassRegistered()) << "a window object is still alive";
    // Closing the last window while its object lives keeps the class too.
    DestroyWindow(second->handle());
    // The object clears its handle when its window is destroyed from outside.
    EXPECT_EQ(second->handle(), nullptr);
    EXPECT_TRUE(windowClassRegistered());
    // Only when the last object goes does the class disappear and the live count reach 0.
    second.reset();
    EXPECT_FALSE(windowClassRegistered());
    EXPECT_EQ(Win32Window::liveWindowCount(), 0);
}

// The view fills the client area; the callback is set before the redraw is forced, so the
// window shows even when the first frame came earlier. Nothing shows before the callback.
TEST(HostWindow, ShownByTheNextFrameCallbackOnly)
{
    RecordingEngine engine;
    HostWindow window(engine, EngineProject{});
    ASSERT_TRUE(window.create(L"VELMOR", {10, 10}, {640, 480}));

    // A client rect starts at 0,0, so right and bottom are the width and height; e.g. 640x480
    // outer gives a smaller client area, which is what the engine must be asked for.
    RECT client{};
    GetClientRect(window.handle(), &client);
    const std::vector<std::string> expected = {
        "create " + std::to_string(client.right) + "x" + std::to_string(client.bottom),
        "registrar SpeechRecognizerPlugin", "registrar UrlLauncherPlugin",
        "next-frame-callback", "force-redraw"};
    EXPECT_EQ(engine.calls, expected);

    RECT child{};
    // GetWindowRect gives screen coordinates, so the width is right minus left.
    GetWindowRect(window.childContent(), &child);
    EXPECT_EQ(GetParent(window.childContent()), window.handle());
    EXPECT_EQ(child.right - child.left, client.right);
    EXPECT_EQ(child.bottom - child.top, client.bottom);

    // The always-false condition makes this a 200 ms pump; its false result is ignored.
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));   // nothing shows on its own
    EXPECT_FALSE(IsWindowVisible(window.handle()));
    ASSERT_TRUE(engine.nextFrame);
    // Fired on the test thread, as the engine's first frame would arrive.
    engine.nextFrame();
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(window.handle(), &placement);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));

    // The child follows a resize; a font change reaches the engine.
    SetWindowPos(window.handle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(window.handle(), &client);
    GetWindowRect(window.childContent(), &child);
    EXPECT_EQ(child.right - child.left, client.right);
    EXPECT_EQ(child.bottom - child.top, client.bottom);
    // SendMessageW returns only after the window procedure has run, so the log is already updated.
    SendMessageW(window.handle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(engine.calls.back(), "reload-fonts");

    // Activation focuses the view; a DPI change takes the place the system suggests.
    SetFocus(nullptr);
    SendMessageW(window.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), window.childContent());
    RECT suggested{30, 40, 30 + 1500, 40 + 900};
    // wParam carries the new DPI for x and y; lParam points to the suggested outer rect, 1500x900
    // at 30,40.
    SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    RECT moved{};
    GetWindowRect(window.handle(), &moved);
    EXPECT_EQ(moved.left, 30);
    EXPECT_EQ(moved.top, 40);
    EXPECT_EQ(moved.right - moved.left, 1500);
    EXPECT_EQ(moved.bottom - moved.top, 900);

    // Closing destroys the controller with the window.
    DestroyWindow(window.handle());
    EXPECT_EQ(engine.calls.back(), "destroy");
}

TEST(HostWindow, FailingViewFailsCreationWithoutShowing)
{
    // A thread-local hook needs no module handle; it sees only messages sent on this thread.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, countShowMessages, nullptr, GetCurrentThreadId());
    g_showMessages = 0;
    {
        // The argument reaches the engine through entryPointArguments; with it, create is expected
        // to fail.
        StandInEngine engine;
        EngineProject project;
        project.entryPointArguments = {"--standin-fail"};
        HostWindow window(engine, project);
        EXPECT_FALSE(window.create(L"VELMOR", {10, 10}, {1280, 720}));
        // Pumps 300 ms so any posted show would be dispatched and counted while the hook is still
        // installed.
        pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    {
        RecordingEngine engine;
        engine.failView = true;
        HostWindow window(engine, EngineProject{});
        EXPECT_FALSE(window.create(L"VELMOR", {10, 10}, {1280, 720}));
    }
    // Unhooked before the checks, so no later message can change the count.
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_showMessages, 0);
    // Both objects are gone, so the class must be unregistered even though neither create
    // succeeded.
    EXPECT_FALSE(windowClassRegistered());
}

// "AppsUseLightTheme" 0 asks for a dark title bar (attribute 20 = 1), any other value for a
// light one; no value: no call. Applied at creation and again on a colourisation change.
TEST(HostWindow, TitleBarThemeFollowsAppsUseLightTheme)
{
    struct Call {
        HWND window;
        DWORD attribute;
        BOOL value;
        DWORD size;
    };
    std::vector<Call> calls;
    // Reads the value as a BOOL, matching the 4-byte size the test expects, records every call and
    // reports success.
    const auto record = [&calls](HWND window, DWORD attribute, const void* value, DWORD size) {
        calls.push_back({window, attribute, *static_cast<const BOOL*>(value), size});
        return S_OK;
    };

    struct Case {
        std::optional<DWORD> light;
        std::optional<BOOL> dark;
    };
    const Case cases[] = {{0, TRUE}, {1, FALSE}, {2, FALSE}, {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        // Labels failures with the registry value, or "missing" when none is written.
        SCOPED_TRACE(c.light ? std::to_string(*c.light) : "missing");
        setAppsUseLightTheme(c.light);
        calls.clear();
        RecordingEngine engine;
        HostWindow window(engine, EngineProject{});
        // Set before create so the call made at creation is recorded.
        window.setWindowAttributeSetter(record);
        ASSERT_TRUE(window.create(L"VELMOR", {10, 10}, {640, 480}));
        if (!c.dark) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        // Exactly one call at creation, on this window.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, window.handle());
        EXPECT_EQ(calls[0].attribute, 20u);
        EXPECT_EQ(calls[0].value, *c.dark);
        EXPECT_EQ(calls[0].size, 4u);
    }

    // Switching the theme while the window is open.
    setAppsUseLightTheme(1);
    calls.clear();
    RecordingEngine engine;
    HostWindow window(engine, EngineProject{});
    window.setWindowAttributeSetter(record);
    ASSERT_TRUE(window.create(L"VELMOR", {10, 10}, {640, 480}));
    // Changing the registry alone triggers nothing; only the message makes the host read it again,
    // giving the second call with TRUE.
    setAppsUseLightTheme(0);
    SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value, FALSE);
    EXPECT_EQ(calls[1].value, TRUE);
    setAppsUseLightTheme(std::nullopt);
}

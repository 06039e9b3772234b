// Looks at VELMOR.exe from outside, the way a user and Explorer see it. Prints one
// "key value" line per finding for the wine tests to check.
//   host_probe first-frame   waits for the host window, reports it hidden or not, lets the
//                            stand-in view draw its first frame, waits for the window to
//                            show, reports its place, then closes it
//   host_probe resources EXE the version block, the icon group 101 and the manifest
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/windows/command_line.h"
#include "host/windows/stand_in_engine.h"
#include "host/windows/win32_window.h"

using velmor::host::StandInEngine;
using velmor::host::utf8FromUtf16;
using velmor::host::Win32Window;

namespace {

// Returns true as soon as the condition holds, false once bound has passed. A condition already
// true returns at once without sleeping.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(20);   // polls another process's window; there is nothing to wait on
    }
    return true;
}

// Flushed after every line, so a reader of the pipe gets each finding at once rather than when the
// buffer fills or the process exits.
void print(const char* key, const std::string& value)
{
    std::printf("%s %s\n", key, value.c_str());
    std::fflush(stdout);
}

// Visibility is recorded before the view is told to release its frame, so the two visible lines
// bracket the first frame. Returns 2 if the host window or its view child never appears, otherwise
// 0.
int firstFrame()
{
    HWND window = nullptr;
    // The assignment inside the condition keeps the found handle for use after the wait.
    if (!waitFor([&] { return (window = FindWindowW(Win32Window::windowClassName, nullptr)) != nullptr; },
                 std::chrono::seconds(60))) {
        print("error", "no host window");
        return 2;
    }
    print("visible-before-frame", IsWindowVisible(window) ? "1" : "0");

    HWND view = nullptr;
    // The wait's result is not used; a timeout leaves view null, which prints view-child 0 and
    // returns 2.
    waitFor([&] { return (view = FindWindowExW(window, nullptr, StandInEngine::viewClassName, nullptr)) != nullptr; },
            std::chrono::seconds(10));
    print("view-child", view ? "1" : "0");
    if (!view)
        return 2;

    // Posted rather than sent, so the probe doesn't block on the host's thread.
    PostMessageW(view, StandInEngine::releaseFrameMessage, 0, 0);
    const bool shown = waitFor([&] { return IsWindowVisible(window) != FALSE; }, std::chrono::seconds(30));
    print("visible-after-frame", shown ? "1" : "0");

    RECT frame{};
    GetWindowRect(window, &frame);
    print("rect", std::to_string(frame.left) + " " + std::to_string(frame.top) + " "
                      + std::to_string(frame.right - frame.left) + " " + std::to_string(frame.bottom - frame.top));
    RECT client{};
    RECT viewRect{};
    GetClientRect(window, &client);
    GetWindowRect(view, &viewRect);
    // The client rectangle starts at 0,0, so its right and bottom are its width and height.
    const bool fills = viewRect.right - viewRect.left == client.right && viewRect.bottom - viewRect.top == client.bottom;
    print("view-fills-client", fills ? "1" : "0");
    // A longer title is cut to 63 characters; GetWindowTextW still terminates the buffer.
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    print("title", utf8FromUtf16(title));
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    // Every bit of WS_OVERLAPPEDWINDOW must be set, not just some of them.
    print("overlapped-window", (style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW ? "1" : "0");

    PostMessageW(window, WM_CLOSE, 0, 0);
    // Printed once the close is posted, without waiting for the host to exit.
    print("closed", "1");
    return 0;
}

// Reads one entry of the string table under the fixed translation key in the path. Prints
// <missing> when the lookup fails or yields no pointer.
std::string versionString(const std::vector<char>& block, const wchar_t* name)
{
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return "<missing>";
    return utf8FromUtf16(value);
}

// The icon group as the resource compiler wrote it.
#pragma pack(push, 2)
struct GroupIconEntry {
    // A stored 0 means 256 pixels, as resources() reads it.
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    // Resource id of the RT_ICON image this entry describes.
    WORD id;
};
// Packing to 2 keeps sizeof(GroupIconEntry) at 14, so entries[i] steps over the data as written;
// natural alignment would pad it to 16.
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// Only a missing version block or an unloadable file returns 2. A missing icon group or manifest
// just leaves its line out.
int resources(const std::wstring& exe)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    std::vector<char> block(size);
    // A zero size still makes an empty vector; this check treats it as no block.
    if (!size || !GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) {
        print("error", "no version block");
        return 2;
    }
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion", L"ProductName", L"FileDescription",
                                L"InternalName", L"OriginalFilename", L"CompanyName", L"LegalCopyright"})
        print(utf8FromUtf16(name).c_str(), versionString(block, name));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) && fixed) {
        const auto dotted = [](DWORD ms, DWORD ls) {
            // Each 32-bit value holds two 16-bit parts, high word first, giving a.b.c.d.
            return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "."
                + std::to_string(HIWORD(ls)) + "." + std::to_string(LOWORD(ls));
        };
        print("FixedFileVersion", dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
        print("FixedProductVersion", dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    }
    struct Translation {
        WORD language;
        WORD codePage;
    }* translation = nullptr;
    UINT translationLength = 0;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                       &translationLength) && translation) {
        char text[32];
        // Only the first translation pair is printed, with the language as four hex digits.
        std::snprintf(text, sizeof(text), "%04x %u", translation->language, translation->codePage);
        print("Translation", text);
    }

    // Loaded as data and image resource only, so its resources can be read without running the
    // executable's code.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        print("error", "cannot load the executable's resources");
        return 2;
    }
    if (HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON))) {
        const auto* header = static_cast<const GroupIconHeader*>(LockResource(LoadResource(module, group)));
        // Entries begin right after the 6-byte header.
        const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
        std::string icons;
        for (WORD i = 0; i < header->count; ++i) {
            // Each icon prints as side/bit depth, for example 256/32 for a stored width of 0.
            const int side = entries[i].width == 0 ? 256 : entries[i].width;
            icons += (icons.empty() ? "" : " ") + std::to_string(side) + "/" + std::to_string(entries[i].bitCount);
        }
        print("IconGroup101", icons);
    }
    if (HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_MANIFEST))) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        // The manifest has no terminator, so its length comes from SizeofResource. Newlines become
        // spaces to keep it on one output line.
        std::string flat(text, SizeofResource(module, manifest));
        for (char& c : flat)
            if (c == '\n' || c == '\r')
                c = ' ';
        print("Manifest", flat);
    }
    FreeLibrary(module);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Any other command, or resources without a path, prints the usage and returns 2.
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"first-frame")
        return firstFrame();
    if (command == L"resources" && argc > 2)
        return resources(argv[2]);
    std::fprintf(stderr, "usage: host_probe first-frame | resources EXE\n");
    return 2;
}

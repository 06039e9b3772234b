#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace velmor::host {

// DWM's window attribute for an immersive dark title bar.
constexpr DWORD darkModeWindowAttribute = 20;

// Sets a window attribute; the real one is DWM's, tests put a recorder in its place.
using SetWindowAttribute = std::function<HRESULT(HWND, DWORD attribute, const void* value, DWORD size)>;
SetWindowAttribute dwmSetWindowAttribute();

// The user's "AppsUseLightTheme" choice; none when it cannot be read.
std::optional<DWORD> readAppsUseLightTheme();

// A dark title bar when the user chose the dark theme for apps (value 0), a light one
// otherwise; nothing when the choice cannot be read, so the system default stays.
void applyTitleBarTheme(HWND window, const SetWindowAttribute& setAttribute);

} // namespace velmor::host

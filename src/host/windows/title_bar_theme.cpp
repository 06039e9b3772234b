/*
 * Reads the user's app theme from the registry and sends the matching dark-title-bar flag through
 * a replaceable attribute setter.
 */
#include "host/windows/title_bar_theme.h"

#include <dwmapi.h>

namespace velmor::host {

SetWindowAttribute dwmSetWindowAttribute()
{
    return [](HWND window, DWORD attribute, const void* value, DWORD size) {
        return DwmSetWindowAttribute(window, attribute, value, size);
    };
}

std::optional<DWORD> readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD accepts only a DWORD value; a missing key, a missing value or another value
    // type gives nullopt.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void applyTitleBarTheme(HWND window, const SetWindowAttribute& setAttribute)
{
    const std::optional<DWORD> light = readAppsUseLightTheme();
    if (!light)
        return;
    // Any nonzero value counts as light. Example: 1 gives FALSE, which turns a window that was
    // dark back to light.
    const BOOL dark = *light == 0 ? TRUE : FALSE;   // a 4-byte boolean, as DWM expects
    setAttribute(window, darkModeWindowAttribute, &dark, sizeof(dark));
}

} // namespace velmor::host

#include "host/window_size.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace velmor {

int readOptionInteger(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

WindowSize scanWindowSize(const std::vector<std::string>& arguments)
{
    constexpr std::string_view width = "--width=";
    constexpr std::string_view height = "--height=";

    WindowSize size;
    for (const std::string& arg : arguments) {
        if (arg.starts_with(width))
            size.width = readOptionInteger(arg.substr(width.size()));
        else if (arg.starts_with(height))
            size.height = readOptionInteger(arg.substr(height.size()));
    }
    size.width = std::max(size.width, WindowSize::minimumWidth);
    size.height = std::max(size.height, WindowSize::minimumHeight);
    return size;
}

WindowRect scaleForDpi(const WindowRect& logical, unsigned dpi)
{
    const double scale = dpi / 96.0;
    // A window as wide as the options allow (INT_MAX) on a monitor above 100 % would not fit
    // an int, and converting such a double is undefined: clamp first.
    const auto scaled = [scale](int value) {
        return static_cast<int>(std::clamp(value * scale, double(INT_MIN), double(INT_MAX)));
    };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

} // namespace velmor

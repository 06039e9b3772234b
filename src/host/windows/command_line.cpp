/*
 * Turns the Windows command line into UTF-8 arguments: commandLineArguments splits the process's
 * UTF-16 command line with the shell's parser, skips the program name and passes each argument
 * through utf8FromUtf16, which asks WideCharToMultiByte for the size first and then fills a buffer
 * of exactly that size.
 */
#include "host/windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace velmor::host {

std::string utf8FromUtf16(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // WC_ERR_INVALID_CHARS makes a lone surrogate fail the call, so such an argument stays in
    // place as an empty string instead of carrying replacement characters.
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, utf8.data(), bytes,
                            nullptr, nullptr) != bytes)
        return {};
    return utf8;
}

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i)
        utf8.push_back(utf8FromUtf16(arguments[i]));
    // The array from CommandLineToArgvW is freed only after every string has been copied out.
    LocalFree(arguments);
    return utf8;
}

} // namespace velmor::host

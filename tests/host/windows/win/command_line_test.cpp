#include <gtest/gtest.h>

#include "host/windows/command_line.h"

using velmor::host::utf8FromUtf16;

TEST(CommandLine, Utf16ToUtf8)
{
    EXPECT_EQ(utf8FromUtf16(L"--width=800"), "--width=800");
    EXPECT_EQ(utf8FromUtf16(L""), "");
    EXPECT_EQ(utf8FromUtf16(L"\x041A\x0438\x043D\x043E"), "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE");   // "Кино"
    EXPECT_EQ(utf8FromUtf16(L"\xD83C\xDFAC"), "\xF0\x9F\x8E\xAC");   // a surrogate pair
    // A lone surrogate cannot be converted: the argument becomes empty.
    EXPECT_EQ(utf8FromUtf16(L"a\xD800z"), "");
    EXPECT_EQ(utf8FromUtf16(L"\xDC00"), "");
}

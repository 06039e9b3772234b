#include "catalog/text_fold.h"

namespace velmor::catalog {

std::string foldCase(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + ('a' - 'A'));
            continue;
        }
        if ((c != 0xD0 && c != 0xD1) || i + 1 >= out.size())
            continue;
        const auto next = static_cast<unsigned char>(out[i + 1]);
        if (next < 0x80 || next > 0xBF)
            continue; // not a continuation byte: leave the malformed lead alone
        if (c == 0xD0 && next >= 0x80 && next <= 0x8F) {
            // U+0400–U+040F (Ѐ…Џ, Ё among them) -> U+0450–U+045F, lead byte D1.
            out[i] = static_cast<char>(0xD1);
            out[i + 1] = static_cast<char>(next + 0x10);
        } else if (c == 0xD0 && next >= 0x90 && next <= 0x9F) {
            // А–П -> а–п, same lead byte.
            out[i + 1] = static_cast<char>(next + 0x20);
        } else if (c == 0xD0 && next >= 0xA0 && next <= 0xAF) {
            // Р–Я -> р–я, lead byte D1.
            out[i] = static_cast<char>(0xD1);
            out[i + 1] = static_cast<char>(next - 0x20);
        }
        ++i; // the continuation byte is done
    }
    return out;
}

std::string foldForSearch(std::string_view text)
{
    std::string out = foldCase(text);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) == 0xD1 && static_cast<unsigned char>(out[i + 1]) == 0x91) {
            out[i] = static_cast<char>(0xD0);      // ё (U+0451) -> е (U+0435)
            out[i + 1] = static_cast<char>(0xB5);
            ++i;
        }
    }
    return out;
}

} // namespace velmor::catalog

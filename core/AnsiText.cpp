/*
 * Cuts code-page text to a byte limit without splitting a double-byte character, and reads a
 * window's text cut the same way.
 */
#include "AnsiText.h"

#include <vector>

std::string CutAtCharacter(const std::string& text, size_t maxBytes, UINT codePage)
{
    size_t end = 0;
    while (end < text.size()) {
        const size_t next =
            end + (::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[end])) && end + 1 < text.size() ? 2 : 1);
        if (next > maxBytes)
            break;
        end = next;
    }
    return text.substr(0, end);
}

std::string WindowTextWithin(HWND window, size_t maxBytes)
{
    const int length = window ? ::GetWindowTextLengthA(window) : 0;
    if (length <= 0)
        return std::string();
    std::vector<char> text(size_t(length) + 1, '\0');
    ::GetWindowTextA(window, text.data(), int(text.size()));
    // Cut with the system code page, the default of CutAtCharacter.
    return CutAtCharacter(text.data(), maxBytes);
}

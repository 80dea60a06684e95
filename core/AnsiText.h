// Text of the system's code page held in fixed fields: a double-byte character (Japanese) is
// kept whole or not at all.
#pragma once
#include <windows.h>

#include <string>

// The text cut to at most maxBytes without splitting a double-byte character.
std::string CutAtCharacter(const std::string& text, size_t maxBytes, UINT codePage = CP_ACP);
// A window's text as above. The system's edit counts its limit in characters, where a
// Japanese name takes two bytes each, and a bounded read of it can end in a lead byte.
std::string WindowTextWithin(HWND window, size_t maxBytes);

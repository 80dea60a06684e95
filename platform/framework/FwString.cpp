/*
 * Wraps a std::string behind a CString interface whose positions and counts are ints. Lookups
 * return -1 for "not found", and extractors clamp out-of-range arguments instead of failing.
 * In-place edits return *this so calls can be chained. Format builds text from a printf-style list
 * in two passes: first it measures, then it writes. GetBuffer and ReleaseBuffer work as a pair:
 * the first hands out the string's storage for a C API to fill, the second cuts the text back to
 * what was written.
 */
#include "FwString.h"
#include "FwApp.h"
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cctype>

int CString::Find(char ch, int start) const
{
    // A start equal to the length is accepted and simply finds nothing; a negative start is
    // rejected here, before the cast to size_t would turn it into a huge offset.
    if (start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    // By character as the system reads ANSI text: a double-byte character's second byte may
    // equal ch ('\\' in Japanese names).
    int found = -1;
    // Stepping over the trail byte after each lead byte means a match is only ever recorded at the
    // start of a character.
    for (size_t i = 0; i < m_text.size(); ++i) {
        if (m_text[i] == ch)
            found = static_cast<int>(i);
        else if (::IsDBCSLeadByte(static_cast<BYTE>(m_text[i])))
            ++i;
    }
    return found;
}

CString CString::Left(int count) const
{
    // Clamped into [0, length]: Left(-3) gives an empty string, and Left(100) on "abc" gives
    // "abc".
    count = std::max(0, std::min(count, GetLength()));
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::max(0, std::min(count, GetLength()));
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first, int count) const
{
    // Example: on "hello", Mid(1) gives "ello", while Mid(10, 2) gives "" because first clamps to
    // 5 and available becomes 0.
    first = std::max(0, std::min(first, GetLength()));
    int available = GetLength() - first;
    if (count < 0 || count > available)
        count = available;
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString& CString::MakeUpper()
{
    // Casting to unsigned char first keeps bytes above 127 from reaching toupper as negative
    // values.
    for (char& c : m_text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::TrimLeft()
{
    size_t first = m_text.find_first_not_of(" \t\r\n");
    // When the text is all whitespace, find_first_not_of gives npos and the whole text is erased.
    m_text.erase(0, first == std::string::npos ? m_text.size() : first);
    return *this;
}

CString& CString::TrimRight()
{
    size_t last = m_text.find_last_not_of(" \t\r\n");
    // All-whitespace text gives npos, so erasing from 0 empties it.
    m_text.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

int CString::Replace(const char* from, const char* to)
{
    if (!from || !*from)
        return 0;
    std::string f(from), t(to ? to : "");
    int count = 0;
    // The next search starts past the inserted text, so replacing "a" with "aa" in "a" gives "aa"
    // and a count of 1 rather than looping forever.
    for (size_t at = m_text.find(f); at != std::string::npos; at = m_text.find(f, at + t.size())) {
        m_text.replace(at, f.size(), t);
        ++count;
    }
    return count;
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    va_list copy;
    // The measuring pass works on a copy because a va_list can be consumed only once; the real
    // write below uses the original.
    va_copy(copy, args);
    int needed = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        m_text.clear();
        return;
    }
    // One extra byte for vsnprintf's terminator, which resize then drops: formatting "%d" with 42
    // gives needed 2, a buffer of 3, and the text "42".
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    m_text.swap(out);
}

BOOL CString::LoadString(UINT id)
{
    // A string resource holds at most 4097 characters.
    char buffer[4100];
    int n = ::LoadStringA(AfxGetResourceHandle(), id, buffer, static_cast<int>(sizeof buffer));
    // A result of 0 (no such resource) leaves the text empty and returns FALSE.
    m_text.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    return n > 0;
}

char* CString::GetBuffer(int minLength)
{
    // GetBuffer only grows the string and keeps the existing text; a smaller minLength leaves the
    // length as it is.
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    m_text.reserve(m_text.size() + 1);
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_text.c_str(), m_text.size()));
    m_text.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

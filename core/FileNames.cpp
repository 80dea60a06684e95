/*
 * Path helpers for code-page text. Every scan for separators or forbidden characters steps over
 * each double-byte character, so a trail byte equal to a backslash is never taken for one.
 * Splitting, folding for comparison, widening to full and long paths, and name checks are built on
 * these scans. CreateDirectoryPath uses them in order: it refuses paths that are not full folder
 * paths or that hold forbidden or device names, asks before creating, then makes the missing
 * levels. It tells the user each outcome through core messages.
 */
#include "FileNames.h"

#include <cstring>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Where the directory part begins: after a drive such as "C:".
size_t DriveLength(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

bool IsLeadByte(char c, UINT codePage)
{
    return ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(c)) != FALSE;
}

// "C:\..." or "\\server\share...": a folder named from the current folder ("temp", "C:temp",
// "\temp") would move with it, and the program's current folder changes with its file dialogs.
bool IsFullFolderPath(const std::string& path)
{
    // Example: "C:\x" is full and "C:x" is not. "\\srv" is full, while "\\\srv" and "\temp" are
    // not.
    if (path.size() >= 3 && path[1] == ':')
        return IsSeparator(path[2]);
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

bool HasForbiddenCharacter(const std::string& component)
{
    // Any ".." is refused, also one inside a name such as "a..b".
    return FindCharacterOf(component, "\\/:,;*?\"<>|") != std::string::npos ||
           component.find("..") != std::string::npos;
}

} // namespace

// Scans forward from the start, because only a forward scan knows which bytes are trail bytes. end
// limits the scan, and npos means no separator was found.
size_t LastPathSeparator(const std::string& path, size_t end, UINT codePage)
{
    const size_t length = end < path.size() ? end : path.size();
    size_t found = std::string::npos;
    for (size_t i = 0; i < length; ++i) {
        if (IsSeparator(path[i]))
            found = i;
        else if (IsLeadByte(path[i], codePage))
            ++i;
    }
    return found;
}

size_t FindCharacterOf(const std::string& name, const char* set, UINT codePage)
{
    for (size_t i = 0; i < name.size(); ++i) {
        // The name[i] test keeps strchr from matching the set's end mark.
        if (std::strchr(set, name[i]) && name[i])
            return i;
        if (IsLeadByte(name[i], codePage))
            ++i;
    }
    return std::string::npos;
}

bool EndsWithPathSeparator(const std::string& path, UINT codePage)
{
    return !path.empty() && LastPathSeparator(path, std::string::npos, codePage) == path.size() - 1;
}

std::string WithTrailingSeparator(const std::string& folder, UINT codePage)
{
    return folder.empty() || EndsWithPathSeparator(folder, codePage) ? folder : folder + '\\';
}

std::string WithoutTrailingSeparators(const std::string& folder, UINT codePage)
{
    std::string rest = folder;
    // Removes every trailing separator: "C:\a\\" gives "C:\a", and "\" gives an empty text.
    while (EndsWithPathSeparator(rest, codePage))
        rest.pop_back();
    return rest;
}

// Only ASCII letters are lowered and slashes turned into backslashes. Trail bytes are skipped, so
// double-byte characters stay as they are.
std::string FoldedPath(const std::string& path, UINT codePage)
{
    std::string folded = path;
    for (size_t i = 0; i < folded.size(); ++i) {
        char& c = folded[i];
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (IsLeadByte(c, codePage))
            ++i;
    }
    return folded;
}

bool IsDeviceFileName(const std::string& name)
{
    // The system reads a device in the part before the first dot, blanks after it ignored.
    std::string base = name.substr(0, name.find('.'));
    // Example: "con .txt" gives base "con", a device name. "COM0" and "COMA" are not device names.
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    if (base.size() == 3)
        return _stricmp(base.c_str(), "CON") == 0 || _stricmp(base.c_str(), "PRN") == 0 ||
               _stricmp(base.c_str(), "AUX") == 0 || _stricmp(base.c_str(), "NUL") == 0;
    return base.size() == 4 && (_strnicmp(base.c_str(), "COM", 3) == 0 || _strnicmp(base.c_str(), "LPT", 3) == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

std::string SplitFileName(const std::string& path)
{
    size_t separator = LastPathSeparator(path);
    // With no separator, a drive is cut off: "C:a.wav" gives "a.wav".
    size_t start = separator == std::string::npos ? DriveLength(path) : separator + 1;
    return path.substr(start);
}

std::string SplitDirectory(const std::string& path, bool withoutTrailing)
{
    size_t separator = LastPathSeparator(path);
    // The separator is kept: "C:\a\b.wav" gives "C:\a\", or "C:\a" with withoutTrailing. "C:b"
    // gives "C:".
    std::string directory =
        separator == std::string::npos ? path.substr(0, DriveLength(path)) : path.substr(0, separator + 1);
    if (withoutTrailing && EndsWithPathSeparator(directory))
        directory.pop_back();
    return directory;
}

namespace {

std::wstring Widened(const std::string& text)
{
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    // The count from MultiByteToWideChar includes the end mark, which the string drops here.
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// The system's full path of a path (also past MAX_PATH); empty when it makes none.
std::wstring FullPathWide(const std::wstring& wide)
{
    if (wide.empty())
        return std::wstring();
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
    // A length not below the buffer size means the buffer was too small for the second call, and
    // this is treated as no full path.
    if (length == 0 || length >= needed)
        return std::wstring();
    full.resize(length);
    return full;
}

} // namespace

std::string FullPathName(const std::string& path)
{
    const std::wstring full = FullPathWide(Widened(path));
    const int length = static_cast<int>(full.size());
    if (length == 0)
        return std::string();
    // The result is empty when the path has no full form or the full form cannot be narrowed.
    const int narrowLength = ::WideCharToMultiByte(CP_ACP, 0, full.c_str(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(narrowLength > 0 ? narrowLength : 0), '\0');
    if (narrowLength > 0)
        ::WideCharToMultiByte(CP_ACP, 0, full.c_str(), length, &result[0], narrowLength, nullptr, nullptr);
    return result;
}

std::wstring LongPathName(const std::string& path)
{
    const std::wstring wide = Widened(path);
    if (wide.size() < MAX_PATH)
        return wide;
    const std::wstring full = FullPathWide(wide);
    if (full.empty())
        return wide;
    if (full.compare(0, 4, L"\\\\?\\") == 0)
        return full;
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

int IsExistingFolder(const std::string& path)
{
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

// Both separators the platform accepts split components (a slash is never part of a name).
int ValidateFileName(const std::string& path)
{
    std::string rest = path;
    while (EndsWithPathSeparator(rest))
        rest.pop_back();
    // Components are checked from the last one while more than two characters remain, so a leading
    // drive such as "C:" is never refused for its colon.
    while (rest.size() > 2) {
        size_t separator = LastPathSeparator(rest);
        std::string component = separator == std::string::npos ? rest : rest.substr(separator + 1);
        rest = separator == std::string::npos ? std::string() : rest.substr(0, separator);
        if (HasForbiddenCharacter(component) || IsDeviceFileName(component))
            return 0;
    }
    return 1;
}

bool HasNameCutWhenMade(const std::string& path)
{
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/')
            continue;
        const std::string name = path.substr(start, i - start);
        // The system strips a trailing blank or dot when it makes a name, so "C:\a \b" is true.
        // "." and ".." are passed over.
        if (!name.empty() && name != "." && name != ".." && (name.back() == ' ' || name.back() == '.'))
            return true;
        start = i + 1;
    }
    return false;
}

int CreateDirectoryPath(const std::string& folder)
{
    std::string withSlash = folder;
    if (!EndsWithPathSeparator(withSlash))
        withSlash += '\\';
    const std::string target = SplitDirectory(withSlash, true);
    // A target of two characters is a bare drive such as "C:", and is refused.
    if (target.empty() || target == "." || target == ".." || target.size() == 2 || !IsFullFolderPath(withSlash) ||
        HasNameCutWhenMade(target)) {
        ShowCoreMessage(kIdsInvalidFolder, MB_OK);
        return 0;
    }
    if (!ValidateFileName(target)) {
        ShowCoreMessage(kIdsInvalidFolderChars, MB_OK);
        return 0;
    }
    // A name that exists as a file, not as a folder, is refused.
    if (::GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (IsExistingFolder(target))
            return 1;
        ShowCoreMessage(kIdsInvalidFolder, MB_OK);
        return 0;
    }
    if (ShowCoreMessage(kIdsCreateFolderAsk, MB_OKCANCEL) != IDOK)
        return 0;
    // Create the deepest missing level that can be made, then start again from the top.
    while (!IsExistingFolder(target)) {
        std::string part = target;
        // Example: with C:\a missing, making C:\a\b\c fails, then C:\a\b fails, and C:\a is made.
        // The next round makes C:\a\b, and the one after makes C:\a\b\c.
        while (!::CreateDirectoryA(part.c_str(), nullptr)) {
            size_t separator = LastPathSeparator(part);
            part = separator == std::string::npos ? std::string() : part.substr(0, separator);
            // Reaching a drive or an empty part means no level could be made, so the failure is
            // shown.
            if (part.size() <= 2) {
                ShowCoreMessage(kIdsCreateFolderFailed, MB_OK);
                return 0;
            }
        }
    }
    return 1;
}

/*
 * Provides path and temporary-folder helpers: it fixes a folder path to the names stored on disk,
 * tests whether a folder takes new files, finds a path's drive root and a fifth of its free space,
 * reads a module's version as text, and clears the spectral-subtraction folder. Each
 * temporary-folder helper builds its own TempFilePaths and reads the folder from it.
 */
#include "AppHelpers.h"

#include "DirectXVersion.h"
#include "FileNames.h"
#include "TempFilePaths.h"

#include <cstdio>
#include <cstring>
#include <vector>

void NormalizeFolderPath(char* path, UINT codePage)
{
    // The path is cut to at most MAX_PATH - 1 characters, and the terminator is written there.
    size_t length = strnlen(path, MAX_PATH - 1);
    path[length] = 0;
    std::string result(path);
    // Only a real backslash is dropped, not a double-byte character whose second byte looks like
    // one.
    if (EndsWithPathSeparator(result, codePage) && result.back() == '\\')
        result.pop_back();
    // From the end: each existing component takes its name as stored on disk.
    size_t end = result.size();
    // For example, for "c:\program files\app" the loop fixes "app", then "program files", and
    // stops at "c:", which has no separator. It also stops at the first component that does not
    // exist.
    while (end > 0) {
        size_t slash = LastPathSeparator(result, end, codePage);
        if (slash == std::string::npos)
            break;
        const std::string upTo = result.substr(0, end);
        WIN32_FIND_DATAA found;
        HANDLE find = ::FindFirstFileA(upTo.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            break;
        ::FindClose(find);
        // Only the characters between this separator and end are replaced, so components already
        // fixed further right stay as they are.
        result.replace(slash + 1, end - slash - 1, found.cFileName);
        end = slash;
    }
    lstrcpynA(path, result.c_str(), MAX_PATH);
}

int IsWritableFolder(const char* folder)
{
    if (!folder || !*folder)
        return 0;
    // A temporary name takes up to 14 characters after the folder: a longer folder would
    // overrun the name's buffer, so it is not one files can be made in.
    if (strlen(folder) > MAX_PATH - 14)
        return 0;
    DWORD attributes = ::GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    char name[MAX_PATH];
    // With 0 as the unique number, GetTempFileNameA creates the file, so success proves a file can
    // be made there; the file is then deleted.
    if (!::GetTempFileNameA(folder, "KVW", 0, name))
        return 0;
    ::DeleteFileA(name);
    return 1;
}

void CreateTempFolder()
{
    TempFilePaths paths;
    const char* folder = paths.GetFolder();
    // An empty folder name is skipped, and only a single missing level is created.
    if (*folder && ::GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES)
        ::CreateDirectoryA(folder, nullptr);
}

std::string ProgramFolder()
{
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder(module);
    size_t slash = LastPathSeparator(folder);
    // The folder keeps its trailing separator, and the result is empty when the module path has
    // none.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

std::string DiskRootOf(const std::string& path, UINT codePage)
{
    // The "\" found after a position, double-byte characters read whole.
    auto separatorAfter = [&](size_t from) {
        const size_t at = FindCharacterOf(path.substr(from), "\\", codePage);
        return at == std::string::npos ? at : from + at;
    };
    if (path.compare(0, 2, "\\\\") == 0) {
        // \\server\share\ : up to the "\" after the share name.
        const size_t server = separatorAfter(2);
        const size_t share = server == std::string::npos ? server : separatorAfter(server + 1);
        // "\\srv\share\dir" gives "\\srv\share\"; "\\srv\share" and "\\srv" have no closing
        // separator, so a "\" is appended to the whole path.
        return share == std::string::npos ? path + "\\" : path.substr(0, share + 1);
    }
    const size_t first = separatorAfter(0);
    // "C:\a\b" gives "C:\"; a path with no separator gives an empty root.
    return first == std::string::npos ? std::string() : path.substr(0, first + 1);
}

uint64_t TempDiskSpaceOf(const char* folder)
{
    const std::string root = DiskRootOf(folder ? folder : "");
    ULARGE_INTEGER available{}, total{}, free{};
    // On an empty root or a failed query, the largest value is returned.
    if (root.empty() || !::GetDiskFreeSpaceExA(root.c_str(), &available, &total, &free))
        return ~uint64_t(0);
    // For example, 10,000 MB available gives a budget of 2,000 MB.
    return available.QuadPart * 20 / 100;
}

uint64_t CheckTempDiskSpace()
{
    TempFilePaths paths;
    return TempDiskSpaceOf(paths.GetFolder());
}

bool GetFileVersionText(const char* path, std::string* text)
{
    text->clear();
    uint64_t version = 0;
    if (FAILED(GetFileVersion(path, &version)))
        return false;
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", int(version >> 48 & 0xFFFF), int(version >> 32 & 0xFFFF),
             int(version >> 16 & 0xFFFF), int(version & 0xFFFF));
    *text = buffer;
    return true;
}

int CheckKgPTPModule()
{
    std::string version;
    return GetFileVersionText((ProgramFolder() + "KgPTP.dll").c_str(), &version) ? 1 : 0;
}

void DeleteSpectralPresetTemp()
{
    TempFilePaths paths;
    std::string folder(paths.GetFolder());
    if (folder.empty())
        return;
    // One trailing separator is removed so the subfolder name is not joined with a doubled "\".
    if (EndsWithPathSeparator(folder))
        folder.pop_back();
    folder += "\\KvSSpectralSubtraction\\";
    // Names are gathered first and deleted after the search closes. Entries with the directory
    // attribute, including "." and "..", are skipped.
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    for (const std::string& name : names)
        ::DeleteFileA((folder + name).c_str());
}

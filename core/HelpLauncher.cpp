/*
 * Finds the help and demo folders and opens help pages or web addresses in the browser that opens
 * the help folder's index.html. ShowTopic checks the folder and its index, reads the topic's
 * entry, and hands a page or address to OpenPage. OpenPage asks FindBrowser for the browser, then
 * runs the shell call with the program's folder as current directory. ShellResult judges each
 * shell result and shows the no-browser message for its two codes. The missing-help message is
 * shown once per launcher.
 */
#include "HelpLauncher.h"

#include "CoreMessageBox.h"
#include "FileNames.h"
#include "Settings.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

namespace {

std::string ProgramPath()
{
    char path[MAX_PATH];
    DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // GetModuleFileNameA returns MAX_PATH when it had to cut the path, so only a shorter length
    // counts as a whole path.
    return length && length < MAX_PATH ? std::string(path, length) : std::string();
}

// The setting's folder with a closing backslash, else the sibling folder of the program.
int FolderRule(const char* entry, const char* folderName, DWORD capacity, char* buffer)
{
    char value[MAX_PATH];
    std::string folder;
    if (GetSettingBuffer(kSettingsSection, entry, "", value, sizeof(value)) > 0) {
        folder = WithTrailingSeparator(value);
    } else {
        folder = SiblingFolderOfProgram(ProgramPath(), folderName);
    }
    if (buffer && capacity) {
        // When the text does not fit, exactly capacity bytes are copied with no end mark, so
        // callers compare the returned length with the capacity.
        size_t copy = folder.size() + 1 <= capacity ? folder.size() + 1 : capacity;
        std::memcpy(buffer, folder.c_str(), copy);
    }
    return static_cast<int>(folder.size());
}

// Sets the current directory to the program's folder and restores the earlier one on exit.
class ProgramFolderAsCurrent {
public:
    ProgramFolderAsCurrent()
    {
        // When the current directory cannot be read, the destructor leaves the directory as the
        // call set it.
        m_saved = ::GetCurrentDirectoryA(MAX_PATH, m_previous) > 0;
        ::SetCurrentDirectoryA(SplitDirectory(ProgramPath(), false).c_str());
    }
    ~ProgramFolderAsCurrent()
    {
        if (m_saved)
            ::SetCurrentDirectoryA(m_previous);
    }

private:
    char m_previous[MAX_PATH];
    bool m_saved = false;
};

// TRUE for a shell result above 32; the two codes that mean "no browser" show the message.
BOOL ShellResult(HINSTANCE result, INT_PTR noBrowser1, INT_PTR noBrowser2)
{
    // Shell calls return an error code at or below 32 in place of a handle.
    INT_PTR code = reinterpret_cast<INT_PTR>(result);
    if (code > 32)
        return TRUE;
    if (code == noBrowser1 || code == noBrowser2)
        ShowCoreMessage(kIdsNoDefaultBrowser, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL FindResult(HINSTANCE result)
{
    return ShellResult(result, ERROR_BAD_FORMAT, SE_ERR_NOASSOC);
}

BOOL ExecuteResult(HINSTANCE result)
{
    return ShellResult(result, SE_ERR_ASSOCINCOMPLETE, SE_ERR_NOASSOC);
}

} // namespace

std::string SiblingFolderOfProgram(const std::string& programPath, const char* folderName)
{
    std::string directory = SplitDirectory(programPath, true); // "C:\A\B"
    size_t separator = LastPathSeparator(directory);
    if (separator == std::string::npos)
        return std::string();
    // "C:\A\B\prog.exe" gives directory "C:\A\B", separator 4, so "C:\A" + "\HELP\" =
    // "C:\A\HELP\".
    return directory.substr(0, separator) + "\\" + folderName + "\\";
}

HelpLauncher::HelpLauncher()
{
    std::memset(m_helpFolder, 0, sizeof(m_helpFolder));
    // A folder that does not fit with its end mark would be cut and left unterminated.
    if (GetHelpFolder(sizeof(m_helpFolder), m_helpFolder) >= static_cast<int>(sizeof(m_helpFolder)))
        m_helpFolder[0] = '\0';
}

int HelpLauncher::GetHelpFolder(DWORD capacity, char* buffer)
{
    return FolderRule("HelpPath", "HELP", capacity, buffer);
}

int HelpLauncher::GetDemoFolder(DWORD capacity, char* buffer)
{
    return FolderRule("DemoPath", "AutoDemo", capacity, buffer);
}

BOOL HelpLauncher::ShowTopic(DWORD topic, DWORD_PTR owner)
{
    m_owner = owner;
    const size_t folderLength = std::strlen(m_helpFolder);
    // An empty folder means none was read or it did not fit at construction. The length test keeps
    // the index path within MAX_PATH.
    if (folderLength == 0 || folderLength + std::strlen(kHelpIndexFile) >= MAX_PATH)
        return ReportMissingHelp();
    const std::string index = std::string(m_helpFolder) + kHelpIndexFile;
    if (::GetFileAttributesA(index.c_str()) == INVALID_FILE_ATTRIBUTES)
        return ReportMissingHelp();
    // kTopicMakerWebPage (0x80000001) reads key "1" of section "URL".
    const bool isAddress = (topic & 0x80000000u) != 0;
    char key[16];
    std::snprintf(key, sizeof(key), "%lu", static_cast<unsigned long>(topic & 0x7FFFFFFFu));
    char value[MAX_PATH];
    ::GetPrivateProfileStringA(isAddress ? "URL" : "Help", key, "", value, sizeof(value), index.c_str());
    // A missing section or key leaves the "" default, which is returned as failure without a
    // message.
    if (value[0] == '\0')
        return FALSE;
    if (isAddress)
        return OpenPage(value, TRUE);
    // Pages are relative to the help folder, so the joined path must also stay within MAX_PATH.
    if (folderLength + std::strlen(value) >= MAX_PATH)
        return FALSE;
    const std::string page = std::string(m_helpFolder) + value;
    if (::GetFileAttributesA(page.c_str()) == INVALID_FILE_ATTRIBUTES)
        return ReportMissingHelp();
    return OpenPage(page.c_str(), FALSE);
}

BOOL HelpLauncher::ReportMissingHelp()
{
    // Callers try a second topic when the first fails: one message is enough.
    if (!m_toldMissing) {
        m_toldMissing = true;
        ShowCoreMessage(kIdsHelpMissing, m_helpFolder, MB_OK | MB_ICONEXCLAMATION);
    }
    return FALSE;
}

BOOL HelpLauncher::FindBrowser(char* browserPath, BOOL* isIexplore)
{
    *isIexplore = FALSE;
    browserPath[0] = '\0';
    const std::string index = std::string(m_helpFolder) + "index.html";
    // browserPath must hold MAX_PATH bytes.
    HINSTANCE result = ::FindExecutableA(index.c_str(), nullptr, browserPath);
    if (!FindResult(result))
        return FALSE;
    std::string name = SplitFileName(browserPath);
    // "iexplore.exe" becomes "iexplore"; a name without a dot stays whole. The comparison is
    // case-sensitive.
    name = name.substr(0, name.find_last_of('.'));
    *isIexplore = name == "iexplore";
    return TRUE;
}

BOOL HelpLauncher::OpenPage(const char* page, BOOL /*isAddress*/)
{
    char browser[MAX_PATH];
    BOOL isIexplore = FALSE;
    if (!FindBrowser(browser, &isIexplore))
        return FALSE;
    ProgramFolderAsCurrent current;
    // iexplore is started with the page as its argument. Any other page is opened through its own
    // file association.
    HINSTANCE result = isIexplore ? ::ShellExecuteA(nullptr, "open", browser, page, nullptr, SW_SHOWNORMAL)
                                  : ::ShellExecuteA(nullptr, "open", page, nullptr, nullptr, SW_SHOW);
    return ExecuteResult(result);
}

BOOL StartAutoDemo()
{
    char folder[MAX_PATH];
    int length = FolderRule("DemoPath", "AutoDemo", sizeof(folder), folder);
    // This also refuses a folder that did not fit, since FolderRule then leaves it without an end
    // mark.
    if (length == 0 || length + std::strlen("autodemo.exe") >= MAX_PATH)
        return FALSE;
    const std::string path = std::string(folder) + "autodemo.exe";
    ProgramFolderAsCurrent current;
    return ExecuteResult(::ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

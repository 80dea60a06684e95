#include "LeftoverFiles.h"

#include "ComRef.h"
#include "Framework.h"
#include "FileNames.h"
#include "FwRecentFileList.h"
#include "KsMultiTrack.h"
#include "MultiTrackDoc.h"
#include "Settings.h"
#include "TempFilePaths.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

FILETIME ThisRunStart()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        ::GetSystemTimeAsFileTime(&created);
    return created;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = LastPathSeparator(path);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Another copy of the program runs, in another user's session (a second copy in this session
// hands its file over and ends before its start gets this far). Its scratch files may be
// closed for a moment between two steps, and were written before this run began: from here
// they look left behind. When it cannot be told, another copy is taken to run.
bool AnotherCopyRuns()
{
    char self[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return true;
    const char* slash = std::strrchr(self, '\\');
    const char* name = slash ? slash + 1 : self;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = ::Process32First(snapshot, &entry); more && !found; more = ::Process32Next(snapshot, &entry))
        found = entry.th32ProcessID != ::GetCurrentProcessId() && _stricmp(entry.szExeFile, name) == 0;
    ::CloseHandle(snapshot);
    return found;
}

std::vector<CNyMultiTrackDoc*> OpenDocuments()
{
    std::vector<CNyMultiTrackDoc*> documents;
    CWinApp* app = AfxGetApp();
    POSITION templates = app ? app->GetFirstDocTemplatePosition() : nullptr;
    if (CDocTemplate* docTemplate = templates ? app->GetNextDocTemplate(templates) : nullptr)
        for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
            if (auto* document = dynamic_cast<CNyMultiTrackDoc*>(docTemplate->GetNextDoc(pos)))
                documents.push_back(document);
    return documents;
}

} // namespace

bool IsUnheld(const std::string& path)
{
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

bool IsSaveScratchName(const char* name)
{
    const size_t length = std::strlen(name);
    if (length < 7 || length > 10 || _strnicmp(name, "NY", 2) != 0 || _stricmp(name + length - 4, ".tmp") != 0)
        return false;
    for (size_t i = 2; i < length - 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool HasKeptSessionFiles(const std::string& folder, const std::vector<std::string>& ownJournals)
{
    const auto fullPath = [](const std::string& path) {
        char full[MAX_PATH] = {};
        const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
        return length == 0 || length >= MAX_PATH ? path : std::string(full);
    };
    std::vector<std::string> own;
    for (const std::string& journal : ownJournals)
        own.push_back(fullPath(journal));
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\KVC*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool kept = false;
    // Whether it is held tells nothing: the open documents hold their journals, and a backup or
    // a scanner reading a killed run's file holds it too, which then waits for a later start.
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const std::string path = fullPath(folder + "\\" + found.cFileName);
            kept = std::none_of(own.begin(), own.end(), [&](const std::string& journal) {
                return _stricmp(journal.c_str(), path.c_str()) == 0;
            });
        }
    while (!kept && ::FindNextFileA(find, &found));
    ::FindClose(find);
    return kept;
}

namespace {

// The save scratch files in the folders written before this run.
std::vector<std::string> LeftoverSaveFiles(const std::vector<std::string>& folders)
{
    const FILETIME start = ThisRunStart();
    std::vector<std::string> doomed;
    for (const std::string& folder : folders) {
        WIN32_FIND_DATAA found;
        HANDLE find = ::FindFirstFileA((folder + "\\NY*.tmp").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do
            if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) &&
                IsSaveScratchName(found.cFileName) && ::CompareFileTime(&found.ftLastWriteTime, &start) < 0)
                doomed.push_back(folder + "\\" + found.cFileName);
        while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    return doomed;
}

int RemoveFiles(const std::vector<std::string>& paths)
{
    int removed = 0;
    for (const std::string& path : paths)
        if (IsUnheld(path) && ::DeleteFileA(path.c_str()))
            ++removed;
    return removed;
}

bool HasAnyFile(const std::string& folder)
{
    if (folder.empty())
        return false;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool any = false;
    do
        any = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (!any && ::FindNextFileA(find, &found));
    ::FindClose(find);
    return any;
}

} // namespace

int RemoveLeftoverSaveFiles(const std::vector<std::string>& folders)
{
    return RemoveFiles(LeftoverSaveFiles(folders));
}

void RemoveLeftoverFiles(IMtTempStore* store)
{
    TempFilePaths paths;
    std::string temp = WithoutTrailingSeparators(paths.GetFolder());
    const std::vector<CNyMultiTrackDoc*> documents = OpenDocuments();

    std::vector<std::string> folders;
    for (CNyMultiTrackDoc* document : documents)
        folders.push_back(FolderOf(static_cast<const char*>(document->GetPathName())));
    if (CWinApp* app = AfxGetApp())
        if (CRecentFileList* recent = app->m_pRecentFileList)
            for (int i = 0; i < recent->GetCount(); ++i)
                folders.push_back(FolderOf(static_cast<const char*>((*recent)[i])));
    std::string lastSave;
    GetSettingString("Settings", "LastSaveDir", "", &lastSave);
    folders.push_back(lastSave);
    for (std::string& folder : folders)
        folder = WithoutTrailingSeparators(folder);
    // Compared as the system compares names: ア and ヂ differ only in a byte _stricmp folds.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return FoldedPath(a) < FoldedPath(b); });
    folders.erase(
        std::unique(folders.begin(), folders.end(),
                    [](const std::string& a, const std::string& b) { return FoldedPath(a) == FoldedPath(b); }),
        folders.end());
    folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());

    // Only a start that finds something to remove asks whether another copy runs: the list of
    // processes costs 5 to 9 ms under Wine, and the temporary folder is mostly empty.
    const std::vector<std::string> saves = LeftoverSaveFiles(folders);
    if (saves.empty() && !HasAnyFile(temp))
        return;
    // A later start, with no other copy running, removes them.
    if (AnotherCopyRuns())
        return;

    // The temporary folder is the engine's to clean: it knows the files its items use. A
    // session kept there for a later attempt may need any scratch file of its run.
    std::vector<std::string> journals;
    for (CNyMultiTrackDoc* document : documents)
        if (!document->GetWorkFilePath().IsEmpty())
            journals.push_back(static_cast<const char*>(document->GetWorkFilePath()));
    if (temp.empty() || HasKeptSessionFiles(temp, journals)) {
    } else if (ComRef<IMtTempSettings> settings = QueryCom<IMtTempSettings>(store)) {
        std::vector<MtFileItemRecord> records;
        for (CNyMultiTrackDoc* document : documents) {
            MtFileItemRecord record{};
            lstrcpynA(record.path, document->GetPathName(), static_cast<int>(sizeof record.path));
            records.push_back(record);
        }
        settings->DeleteUnusedFiles(records.empty() ? nullptr : records.data(), static_cast<LONG>(records.size()));
    }
    RemoveFiles(saves);
}

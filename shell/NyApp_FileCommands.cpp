// File New, File Open, the recent files and a document's reopen request.
#include "NyApp.h"

#include "AppIds.h"
#include "FileDialogIds.h"
#include "FileNames.h"
#include "GlobalMemory.h"
#include "IKvSKsFIO.h"
#include "MultiTrackDoc.h"
#include "OpenDlg.h"
#include "OpenFilter.h"
#include "Settings.h"
#include "SettingsIds.h"

namespace {

// The command id treated as Import: the file module is asked for its import types (third argument
// 1), and the dialog gets the active document's track set.
constexpr UINT kImportCommand = 1000;

// The first registered template, or null when there is none or it is not a multi-document one;
// every document walk in this file goes through it.
CMultiDocTemplate* DocumentTemplateOf(CWinApp* app)
{
    POSITION pos = app->GetFirstDocTemplatePosition();
    return pos ? dynamic_cast<CMultiDocTemplate*>(app->GetNextDocTemplate(pos)) : nullptr;
}

UINT ReopenMessage()
{
    // Registered once per process; the main frame's handler for this message runs ReopenDocument.
    static const UINT message = ::RegisterWindowMessageA("MsgReopenDocument");
    return message;
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CNyApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFileNewOpen)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFileNewOpen)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
    ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateAppExit)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

// Wiring point: the main frame answers whether playback or recording runs.
BOOL CNyApp::IsEngineBusy()
{
    // Without a main window no transport can run, so nothing counts as busy.
    return m_pMainWnd ? IsTransportBusy() : FALSE;
}

UINT RegisterClipboardFormatClip()
{
    static const UINT format = ::RegisterClipboardFormatA("KorvaneSound Clip");
    return format;
}

void CNyApp::OnFileNew()
{
    // Each new document starts from the configured default type, which the document reads while it
    // is made.
    m_currentDocumentType = GetSettingInt(kSettingsSection, "DefaultDocumentType", 0);
    CWinApp::OnFileNew();
}

void CNyApp::OnUpdateFileNewOpen(CCmdUI* cmdUI)
{
    cmdUI->Enable(!IsEngineBusy());
}

int CNyApp::RunOpenDialog(std::vector<CString>* paths, UINT command, int filterArgument)
{
    // Cleared first, so a cancelled or failed dialog leaves no earlier paths or file-information
    // set behind.
    paths->clear();
    m_pendingFileInfoSet = -1;
    auto* fileIo = static_cast<IKvSKsFIO*>(m_fileIo.Get());
    LONG count = 0;
    FileFormatEntry* types = nullptr;
    // No file module, a failed query or an empty type list returns 0 without a dialog; a type
    // block returned alongside a failure is still freed.
    if (!fileIo || FAILED(fileIo->GetFileTypes(&count, &types, command == kImportCommand ? 1 : 0)) || count < 1) {
        if (types)
            GlobalUnlockFree(types);
        return 0;
    }
    const std::string filter = BuildOpenFilter(types, count, LoadText(IDS_ALL_SOUND_FILES), LoadText(IDS_ALL_FILES));
    std::string folder;
    GetSettingString(kSettingsSection, "LastLoadDir", "", &folder);
    folder = WithTrailingSeparator(folder);
    const bool multiple = command == ID_FILE_OPEN || command == kImportCommand;
    // The two sets differ only in 0x200, taken when several files may be chosen, which is for Open
    // and Import.
    const DWORD flags = multiple ? 0x1A04 : 0x1804;
    const CString title = LoadText(command == ID_FILE_OPEN ? IDS_OPEN : IDS_IMPORT);
    const OpenRequest request = {filter.c_str(), flags, title, folder.c_str(), command, filterArgument, types, count};
    OpenChoice choice;
    INT_PTR result = ChooseFilesToOpen(request, &choice);
    // The type block is freed as soon as the dialog is done with it, before any of the returns
    // below.
    GlobalUnlockFree(types);
    // An OK with no paths becomes IDCANCEL, so a caller never sees 1 with an empty list; any other
    // result passes through unchanged.
    if (result != IDOK || choice.paths.empty())
        return static_cast<int>(result == IDOK ? IDCANCEL : result);
    CString first = choice.paths.front();
    // The first file's folder becomes the next start folder, e.g. C:\a\x.wav stores C:\a; no
    // backslash, or one at index 0, leaves the setting as it was.
    int slash = first.ReverseFind('\\');
    if (slash > 0)
        SetSettingString(kSettingsSection, "LastLoadDir", first.Left(slash));
    // These pending choices are what the document made by the next OpenDocumentFile reads.
    m_openAsFileType = choice.fileType;
    m_splitChannels = choice.splitChannels;
    *paths = choice.paths;
    return 1;
}

// The program's open dialog: format information, preview, the type and split choices, its
// filters from the file module's types.
INT_PTR CNyApp::ChooseFilesToOpen(const OpenRequest& request, OpenChoice* choice)
{
    COpenDlg dialog(TRUE, nullptr, nullptr, request.flags, request.filter, m_pMainWnd, request.title, request.command);
    if (request.folder && *request.folder)
        dialog.m_ofn.lpstrInitialDir = request.folder;
    // Only an import passes a track set; an open, or an active document that is not a multitrack
    // one, passes null.
    CDocument* active = request.command == kImportCommand ? GetActiveFrameDocument() : nullptr;
    auto* target = dynamic_cast<CNyMultiTrackDoc*>(active);
    dialog.SetFormatTable(static_cast<IKvSKsFIO*>(m_fileIo.Get()), request.count, request.types,
                          target ? target->GetTrackSet() : nullptr);
    INT_PTR result = dialog.DoModal();
    if (result != IDOK)
        return result;
    std::vector<std::string> paths;
    dialog.GetSelectedPaths(paths);
    // The dialog's std::string paths are copied into CString through c_str.
    for (const std::string& path : paths)
        choice->paths.push_back(path.c_str());
    choice->fileType = dialog.GetSelectedFormat();
    choice->splitChannels = dialog.IsChannelSplit() ? 1 : 0;
    return result;
}

void CNyApp::OnFileOpen()
{
    std::vector<CString> paths;
    if (RunOpenDialog(&paths, ID_FILE_OPEN, 0) != 1)
        return;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Reset before each file, so every document of a multiple selection starts from the
        // configured default type.
        m_currentDocumentType = GetSettingInt(kSettingsSection, "DefaultDocumentType", 0);
        OpenDocumentFile(paths[i]);
        // Only the first file takes the type chosen in the dialog.
        m_openAsFileType = -1;
    }
}

// Every open by name comes here: the shell's hand-over, a second start, the recent files, a
// drop. A device's name (aux.wav) read the device and hung the program; a path past the limit
// was cut to another name.
CDocument* CNyApp::OpenDocumentFile(const char* path)
{
    // A null or empty path skips both checks and goes straight to the framework.
    if (path && *path) {
        UINT reason = 0;
        if (IsDeviceFileName(SplitFileName(path)))
            reason = IDS_FD_INVALID_NAME;
        else if (FullPathName(path).size() >= MAX_PATH)
            reason = IDS_PATH_TOO_LONG;
        if (reason) {
            CString text;
            AfxFormatString1(text, AFX_IDP_FAILED_TO_OPEN_DOC, path);
            AfxMessageBox(text + "\n" + LoadText(reason), MB_ICONEXCLAMATION);
            return nullptr;
        }
    }
    return CWinApp::OpenDocumentFile(path);
}

BOOL CNyApp::OnOpenRecentFile(UINT id)
{
    // A recent file opens with type detection and the saved channel-split setting, never with what
    // an earlier Open dialog chose.
    m_openAsFileType = -1;
    m_pendingFileInfoSet = -1;
    m_currentDocumentType = GetSettingInt(kSettingsSection, "DefaultDocumentType", 0);
    m_splitChannels = GetSettingInt(kSettingsSection, "ChannelSplit", 0);
    CWinApp::OnOpenRecentFile(id);
    // TRUE whatever the base did, so the command always counts as handled.
    return TRUE;
}

void CNyApp::OnUpdateRecentFileMenu(CCmdUI* cmdUI)
{
    CWinApp::OnUpdateRecentFileMenu(cmdUI);
    // The base call sets the entries as usual; only while playback or recording runs are they
    // greyed afterwards.
    if (!IsEngineBusy() || !cmdUI->m_hMenu)
        return;
    for (UINT id = ID_FILE_MRU_FILE1; id < ID_FILE_MRU_FILE16; ++id)
        ::EnableMenuItem(cmdUI->m_hMenu, id, MF_BYCOMMAND | MF_GRAYED);
}

CDocument* CNyApp::CreateNewDocument()
{
    // The framework adds a new document at the end of the template's list, so the last one walked
    // is taken as the new one; if File New made none, the previous last document, or null, comes
    // back.
    OnFileNew();
    CMultiDocTemplate* docTemplate = DocumentTemplateOf(this);
    CDocument* last = nullptr;
    for (POSITION pos = docTemplate ? docTemplate->GetFirstDocPosition() : nullptr; pos;)
        last = docTemplate->GetNextDoc(pos);
    return last;
}

void CNyApp::RequestReopenDocument(CDocument* document)
{
    // Path, document and type are stored before the post so the message finds them; with no main
    // window nothing is posted and the request waits for a direct ReopenDocument.
    m_reopenPath = document->GetPathName();
    m_reopenDocument = document;
    m_reopenFileType = DocumentFileFormat(document);
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->PostMessage(ReopenMessage(), 0, 0);
}

void CNyApp::ReopenDocument()
{
    // A second reopen message after the first has run finds the path empty and does nothing.
    if (m_reopenPath.IsEmpty() || !m_reopenDocument)
        return;
    // A save that ended a close has closed the document already: its file opens anew.
    bool open = false;
    CMultiDocTemplate* docTemplate = DocumentTemplateOf(this);
    // The stored pointer is only compared, never called, until it is found in the template's list.
    for (POSITION pos = docTemplate ? docTemplate->GetFirstDocPosition() : nullptr; pos && !open;)
        open = docTemplate->GetNextDoc(pos) == m_reopenDocument;
    m_openAsFileType = m_reopenFileType;
    if (open)
        m_reopenDocument->OnCloseDocument();
    m_currentDocumentType = GetSettingInt(kSettingsSection, "DefaultDocumentType", 0);
    OpenDocumentFile(m_reopenPath);
    // The type hint was for this file only: later opens and imports detect theirs.
    m_openAsFileType = -1;
    m_reopenPath.Empty();
    m_reopenDocument = nullptr;
}

// The document's file type, so that a reopen reads the file as what it was saved as.
int CNyApp::DocumentFileFormat(CDocument* document)
{
    auto* multitrack = dynamic_cast<CNyMultiTrackDoc*>(document);
    // -1 for any other document makes the reopen detect the type.
    return multitrack ? multitrack->GetFileType() : -1;
}

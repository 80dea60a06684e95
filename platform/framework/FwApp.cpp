/*
 * Implements the application object: the global accessors, the start-up in AfxWinMain, the message
 * loop with idle work, the message-box path, the registry profile and the document manager over
 * the owned templates. The constructor records the object in a file-level pointer that AfxGetApp
 * and the other accessors read, so the program's CWinApp must exist before AfxWinMain runs; the
 * destructor clears that pointer only if it still names this object. AfxWinMain calls
 * InitInstance, then Run, which alternates idle calls with pumping messages until WM_QUIT and then
 * returns ExitInstance's code, which saves the recent-file list. Each profile call opens its HKCU
 * keys and closes them before it returns. Document commands visit the templates in the order they
 * were added.
 */
#include "FwApp.h"
#include "FwDocTemplate.h"
#include "FwDocument.h"
#include "FwFileDialog.h"
#include "FwFrame.h"
#include "FwRecentFileList.h"
#include "FwView.h"

namespace {

// Set by the constructor. While it is null, AfxWinMain returns -1, AfxGetMainWnd returns null and
// message boxes have no application caption.
CWinApp* g_app = nullptr;
// While null, AfxGetResourceHandle falls back to the instance handle.
HINSTANCE g_resourceHandle = nullptr;
// While empty, AfxShowMessageBox goes to MessageBoxA.
MessageBoxHook g_messageBoxHook;

// Section and entry pattern handed to each CRecentFileList that LoadStdProfileSettings makes.
const char kRecentSection[] = "Recent File List";
const char kRecentEntry[] = "File%d";

} // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName)
{
    // A second CWinApp replaces the first here, and the accessors then see only the newer one.
    g_app = this;
    // The executable's own handle, so AfxGetInstanceHandle works before AfxWinMain stores the one
    // it is given.
    m_hInstance = ::GetModuleHandleA(nullptr);
    if (!m_pszAppName)
        m_pszAppName = "Application";
}

CWinApp::~CWinApp()
{
    // Documents close while their templates still exist, so this must come before the templates
    // are destroyed.
    CloseAllDocuments(TRUE);
    m_templates.clear();
    delete m_pRecentFileList;
    if (m_atomApp)
        ::GlobalDeleteAtom(m_atomApp);
    if (m_atomSystemTopic)
        ::GlobalDeleteAtom(m_atomSystemTopic);
    // Destroying an app that a newer one has replaced leaves the newer one reachable.
    if (g_app == this)
        g_app = nullptr;
    kvfw::DeleteTempWindows();
}

CWinApp* AfxGetApp()
{
    return g_app;
}
CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetInstanceHandle()
{
    return g_app ? g_app->m_hInstance : ::GetModuleHandleA(nullptr);
}
HINSTANCE AfxGetResourceHandle()
{
    return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle();
}
void AfxSetResourceHandle(HINSTANCE instance)
{
    g_resourceHandle = instance;
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int cmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    // InitInstance reads these, so they are stored before it is called.
    app->m_hInstance = instance;
    app->m_lpCmdLine = cmdLine ? cmdLine : "";
    app->m_nCmdShow = cmdShow;
    // On failure the loop never runs: a main window left behind is destroyed and ExitInstance's
    // code becomes the exit code.
    if (!app->InitInstance()) {
        // A CWnd object can exist without its window, so m_hWnd is checked too.
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

void CWinApp::EnableCommonControls()
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&icc);
}

int CWinApp::ExitInstance()
{
    // Writes the recent-file list; an override that skips the base call loses the list's changes.
    SaveStdProfileSettings();
    return 0;
}

BOOL CWinApp::PumpMessage()
{
    MSG msg;
    return PumpMessage(&msg);
}

BOOL CWinApp::PumpMessage(MSG* msg)
{
    // GetMessageA blocks until a message comes and returns zero for WM_QUIT, which ends Run.
    if (!::GetMessageA(msg, nullptr, 0, 0))
        return FALSE;
    // TRUE from the pre-translate chain means a window already took the message, so it is neither
    // translated nor dispatched.
    if (!PreTranslateMessage(msg)) {
        ::TranslateMessage(msg);
        ::DispatchMessageA(msg);
    }
    return TRUE;
}

// OnIdle is called with a rising count while the queue is empty, until it returns FALSE; then the
// thread blocks in GetMessageA. With the base OnIdle an idle spell is OnIdle(0), which returns
// TRUE, then OnIdle(1), which returns FALSE.
int CWinApp::Run()
{
    LONG idleCount = 0;
    bool idle = true;
    for (;;) {
        MSG peek;
        // PM_NOREMOVE only looks, so the message is still there for PumpMessage.
        while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = false;
        }
        // Every queued message is handled before idle work resumes.
        do {
            MSG msg;
            if (!PumpMessage(&msg))
                return ExitInstance();
            // Mouse moves and timer ticks come too often to count as activity.
            UINT m = msg.message;
            // Only other messages restart idle work: they set idle and reset the count, so
            // OnIdle(0) runs again once the queue is empty.
            if (m != WM_MOUSEMOVE && m != WM_NCMOUSEMOVE && m != WM_TIMER && m != 0x0118 /* caret blink */) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinApp::OnIdle(LONG count)
{
    // Count 0 refreshes the command UI and asks for one more call; any later count deletes
    // temporary windows and stops the idle calls.
    if (count <= 0) {
        // Command-UI of every bar and the frame titles.
        if (m_pMainWnd && m_pMainWnd->m_hWnd) {
            m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            m_pMainWnd->SendMessageToObjectDescendants(WM_IDLEUPDATECMDUI, TRUE, 0);
        }
        // Floating frames owned by the main window are not its descendants. This thread's
        // windows are listed at once: a walk of the z-order ends early when another program's
        // window goes during it.
        std::vector<HWND> tops;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND top, LPARAM lp) -> BOOL {
                // Collects each top-level window of this thread into the vector passed in lp; TRUE
                // goes on enumerating.
                reinterpret_cast<std::vector<HWND>*>(lp)->push_back(top);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&tops));
        for (HWND top : tops) {
            // A window can be destroyed by an earlier SendMessage in this loop, so each handle is
            // checked again.
            if (!::IsWindow(top))
                continue;
            // The main window was already updated above.
            if (m_pMainWnd && top == m_pMainWnd->m_hWnd)
                continue;
            // Only visible frame windows that have a permanent CWnd are updated.
            CWnd* wnd = CWnd::FromHandlePermanent(top);
            if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)) && ::IsWindowVisible(top)) {
                ::SendMessageA(top, WM_IDLEUPDATECMDUI, TRUE, 0);
                wnd->SendMessageToObjectDescendants(WM_IDLEUPDATECMDUI, TRUE, 0);
            }
        }
        return TRUE;
    }
    kvfw::DeleteTempWindows();
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    // From the target window up through its parents, then the main window.
    HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    // Each window with a permanent CWnd gets PreTranslateMessage, innermost first; reaching the
    // main window ends the search with FALSE.
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd))
            if (wnd->PreTranslateMessage(msg))
                return TRUE;
        if (hwnd == stop)
            return FALSE;
    }
    // The walk ended without reaching the main window: only a window inside it or whose root owner
    // it is still gets the main window's PreTranslateMessage.
    if (stop && msg->hwnd) {
        // Owned windows (floating panes) that are not children of the main window.
        if (!::IsChild(stop, msg->hwnd) && ::GetAncestor(msg->hwnd, GA_ROOTOWNER) != stop)
            return FALSE;
        return m_pMainWnd->PreTranslateMessage(msg);
    }
    // No main window, or a message with no window.
    return FALSE;
}

// ---- message boxes ---------------------------------------------------------------------------

void AfxSetMessageBoxHook(MessageBoxHook hook)
{
    // An empty hook removes the one installed.
    g_messageBoxHook = std::move(hook);
}

int AfxShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    // A null caption becomes the application's name, or empty text without an application.
    if (!caption)
        caption = g_app ? g_app->m_pszAppName : "";
    // The hook answers instead of a box and never gets null text.
    if (g_messageBoxHook)
        return g_messageBoxHook(text ? text : "", caption, type);
    return ::MessageBoxA(owner, text ? text : "", caption, type);
}

int CWinApp::DoMessageBox(const char* text, UINT type, UINT)
{
    // GetLastActivePopup makes the box owned by the main window's most recently active popup, such
    // as an open dialog, rather than the frame behind it.
    HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    if (owner)
        owner = ::GetLastActivePopup(owner);
    // Only when the caller chose no icon: MB_OK and MB_OKCANCEL get the exclamation icon, MB_YESNO
    // and MB_YESNOCANCEL the question icon, e.g. MB_YESNO becomes MB_YESNO | MB_ICONQUESTION.
    // Other button sets stay without an icon.
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            type |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            type |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    return AfxShowMessageBox(owner, text, m_pszAppName, type);
}

int AfxMessageBox(const char* text, UINT type, UINT helpId)
{
    // Without an application the box has no owner and the default caption.
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(text, type, helpId);
    return AfxShowMessageBox(nullptr, text, nullptr, type);
}

void AfxFormatString1(CString& result, UINT id, const char* insert)
{
    // When the string table lacks the id, the listed ids get built-in English text and any other
    // id ends empty. Example: AFX_IDP_ASK_TO_SAVE with insert "a.txt" gives "Save changes to
    // a.txt?".
    if (!result.LoadString(id)) {
        switch (id) {
        case AFX_IDP_FAILED_TO_OPEN_DOC:
            result = "Failed to open document %1.";
            break;
        case AFX_IDP_FAILED_TO_SAVE_DOC:
            result = "Failed to save document %1.";
            break;
        case AFX_IDP_FAILED_MAPI_LOAD:
            result = "Unable to load mail system support.";
            break;
        case AFX_IDP_FAILED_MAPI_SEND:
            result = "Send Mail failed to send message.";
            break;
        case AFX_IDP_ASK_TO_SAVE:
            result = "Save changes to %1?";
            break;
        case AFX_IDS_UNTITLED:
            result = "Untitled";
            break;
        default:
            result.Empty();
            break;
        }
    }
    result.Replace("%1", insert ? insert : "");
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    CString text;
    text.LoadString(promptId);
    // The default helpId of -1 means the prompt id itself.
    return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}

// ---- profile ---------------------------------------------------------------------------------

void CWinApp::SetRegistryKey(const char* key)
{
    m_pszRegistryKey = key;
}

void CWinApp::SetRegistryKey(UINT stringId)
{
    // Static because m_pszRegistryKey keeps only a pointer, which must outlive this call; each
    // call reloads the same object, so only the last id counts.
    static CString stored;
    stored.LoadString(stringId);
    m_pszRegistryKey = stored;
}

HKEY CWinApp::GetAppRegistryKey()
{
    // Without both names there is no profile: every read returns its default and every write
    // fails.
    if (!m_pszRegistryKey || !m_pszAppName)
        return nullptr;
    CString path;
    // Example: registry key K and application name App give HKCU\Software\K\App.
    path.Format("Software\\%s\\%s", m_pszRegistryKey, m_pszAppName);
    HKEY key = nullptr;
    // RegCreateKeyExA creates missing keys, so even a first read creates this path.
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CWinApp::GetSectionKey(const char* section)
{
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY key = nullptr;
    // The application key is closed at once; only the section key goes back to the caller.
    LONG rc = ::RegCreateKeyExA(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                                nullptr);
    ::RegCloseKey(app);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return static_cast<UINT>(defaultValue);
    // The buffer takes four bytes; a missing value, a larger one or one of another type gives the
    // default.
    DWORD value = 0, type = 0, size = sizeof value;
    LONG rc = ::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    return (rc == ERROR_SUCCESS && type == REG_DWORD) ? static_cast<UINT>(value) : static_cast<UINT>(defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    // Negative values are stored by their bit pattern, so -1 comes back from GetProfileInt as
    // 0xFFFFFFFF.
    DWORD data = static_cast<DWORD>(value);
    LONG rc = ::RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::QueryProfileString(HKEY key, const char* entry, CString* value)
{
    // A query with no buffer only reports the type and the value's size in bytes.
    DWORD type = 0, size = 0;
    if (::RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    CString text;
    // One byte more than the value, so the terminator written below stays in the buffer even when
    // the stored text has none.
    char* buffer = text.GetBuffer(static_cast<int>(size) + 1);
    if (::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return FALSE;
    // size now holds the bytes actually read.
    buffer[size] = '\0';
    text.ReleaseBuffer();
    *value = text;
    return TRUE;
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    // The default stays when the section cannot be opened or the entry is missing or not text.
    CString result(defaultValue);
    HKEY key = GetSectionKey(section);
    if (!key)
        return result;
    QueryProfileString(key, entry, &result);
    ::RegCloseKey(key);
    return result;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    LONG rc;
    // Three cases: a null entry deletes the whole section key, a null value deletes the entry,
    // otherwise the text is written with its terminator. GetSectionKey has created the section
    // even when it is then deleted.
    if (!entry) {
        ::RegCloseKey(key);
        HKEY app = GetAppRegistryKey();
        rc = app ? ::RegDeleteKeyA(app, section) : ERROR_INVALID_HANDLE;
        if (app)
            ::RegCloseKey(app);
    } else if (!value) {
        rc = ::RegDeleteValueA(key, entry);
        ::RegCloseKey(key);
    } else {
        rc = ::RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                              static_cast<DWORD>(lstrlenA(value)) + 1);
        ::RegCloseKey(key);
    }
    return rc == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT maxRecent)
{
    // Capped at 16, the size of the ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE16 range in the message
    // map: 20 becomes 16.
    m_maxRecent = maxRecent > 16 ? 16 : maxRecent;
    // A reload drops the previous list without writing it.
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (m_maxRecent > 0) {
        m_pRecentFileList =
            new CRecentFileList(ID_FILE_MRU_FILE1, kRecentSection, kRecentEntry, static_cast<int>(m_maxRecent));
        m_pRecentFileList->ReadList();
    }
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

// ---- document management ---------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (!docTemplate)
        return;
    // The template is loaded before it is stored; a null one is ignored.
    docTemplate->LoadTemplate();
    m_templates.emplace_back(docTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    // A position is the index plus one held in a pointer, so the first is 1 and null means the
    // end.
    return m_templates.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(1));
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    // Example: with three templates, position 1 gives index 0 and moves to 2; index 2 gives the
    // last and sets null. at() throws std::out_of_range for a position past the end.
    size_t index = static_cast<size_t>(reinterpret_cast<INT_PTR>(pos) - 1);
    CDocTemplate* result = m_templates.at(index).get();
    pos = index + 1 < m_templates.size() ? reinterpret_cast<POSITION>(static_cast<INT_PTR>(index + 2)) : nullptr;
    return result;
}

CDocument* CWinApp::OpenDocumentFile(const char* path)
{
    if (m_templates.empty() || !path || !*path)
        return nullptr;
    char full[MAX_PATH];
    // GetFullPathNameA returns zero on failure; then the path is used as given, cut at MAX_PATH.
    if (!::GetFullPathNameA(path, MAX_PATH, full, nullptr))
        lstrcpynA(full, path, MAX_PATH);
    // A file already open only activates its window.
    for (auto& tpl : m_templates) {
        for (POSITION pos = tpl->GetFirstDocPosition(); pos;) {
            CDocument* doc = tpl->GetNextDoc(pos);
            // Full paths compared without case, so a relative path to an open file still finds it.
            if (doc->GetPathName().CompareNoCase(full) != 0)
                continue;
            // Only the first view's frame is activated; a document without views is still
            // returned.
            POSITION viewPos = doc->GetFirstViewPosition();
            if (viewPos) {
                CView* view = doc->GetNextView(viewPos);
                if (CFrameWnd* frame = view->GetParentFrame())
                    frame->ActivateFrame();
            }
            return doc;
        }
    }
    // The template whose extension matches, else the first.
    CDocTemplate* chosen = m_templates.front().get();
    // strrchr takes the last dot even inside a folder name: "C:\a.b\c" gives ".b\c", which matches
    // no extension, so the first template opens it.
    const char* dot = strrchr(full, '.');
    for (auto& tpl : m_templates) {
        CString ext;
        if (dot && tpl->GetDocString(ext, CDocTemplate::filterExt) && ext.CompareNoCase(dot) == 0) {
            chosen = tpl.get();
            break;
        }
    }
    return chosen->OpenDocumentFile(full);
}

void CWinApp::AddToRecentFileList(const char* path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

BOOL CWinApp::SaveAllModified()
{
    // Stops at the first template that returns FALSE; later templates are not asked.
    for (auto& tpl : m_templates)
        if (!tpl->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    for (auto& tpl : m_templates)
        tpl->CloseAllDocuments(endSession);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, const char* title, DWORD flags, BOOL openDialog,
                               CDocTemplate* docTemplate)
{
    CString filter;
    // Each template that has both strings adds "name|*ext|", e.g. ".txt" adds "...|*.txt|", before
    // the all-files entry that ends the filter.
    for (auto& tpl : m_templates) {
        if (docTemplate && tpl.get() != docTemplate)
            continue;
        CString name, ext;
        if (tpl->GetDocString(name, CDocTemplate::filterName) && tpl->GetDocString(ext, CDocTemplate::filterExt))
            filter += name + "|*" + ext + "|";
    }
    filter += "All Files (*.*)|*.*||";
    CString defExt;
    // The leading dot is dropped: ".txt" becomes "txt".
    if (docTemplate && docTemplate->GetDocString(defExt, CDocTemplate::filterExt) && defExt[0] == '.')
        defExt = defExt.Mid(1);
    // Read-only box hidden always; opening needs an existing file, saving asks before overwriting.
    CFileDialog dialog(openDialog, defExt.IsEmpty() ? nullptr : static_cast<const char*>(defExt), fileName,
                       flags | OFN_HIDEREADONLY | (openDialog ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT), filter,
                       m_pMainWnd);
    if (title)
        dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetPathName();
    return TRUE;
}

void CWinApp::OnFileNew()
{
    if (m_templates.empty())
        return;
    // A null path makes the first template create a new document.
    m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString path;
    if (!DoPromptFileName(path, "Open", OFN_FILEMUSTEXIST, TRUE, nullptr))
        return;
    OpenDocumentFile(path);
}

void CWinApp::OnAppExit()
{
    // Closing goes through the main window's own WM_CLOSE handling.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList)
        return FALSE;
    // Example: ID_FILE_MRU_FILE1 + 2 is entry 2. An id outside the list returns FALSE, which lets
    // the dispatcher try later entries.
    int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetCount())
        return FALSE;
    CString path = (*m_pRecentFileList)[index];
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile(path)) {
        // A file that cannot be opened any more leaves the list.
        m_pRecentFileList->Remove(index);
    }
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* cmdUI)
{
    // Without a list the item is greyed.
    if (!m_pRecentFileList) {
        cmdUI->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(cmdUI);
}

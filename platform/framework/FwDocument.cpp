/*
 * CDocument ties a document's data to the views listed in m_views. AddView and RemoveView keep
 * each view's m_pDocument pointing back, and any change to the list either renumbers the frames'
 * titles or, with m_bAutoDelete, closes and deletes the document once no view is left. Closing
 * runs through OnCloseDocument, which destroys the frames and so empties the list. Saving passes
 * from SaveModified through DoFileSave and DoSave down to OnSaveDocument and then SetPathName.
 * Commands not handled here go on to the template, and the last part opens files, reports their
 * errors and sends the document by mail through a hook or MAPI32.
 */
#include "FwDocument.h"
#include "FwApp.h"
#include "FwDocTemplate.h"
#include "FwFrame.h"
#include "FwView.h"
#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::~CDocument()
{
    // Views may outlive the document; clearing their pointers keeps them from reaching a deleted
    // object.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const char* title)
{
    // A null title is stored as an empty one, and the frames are retitled at once.
    m_strTitle = title ? title : "";
    UpdateFrameCounts();
}

void CDocument::SetPathName(const char* path, BOOL addToRecent)
{
    char full[MAX_PATH];
    // When the full path cannot be had, the given path is kept as it was, cut to MAX_PATH - 1
    // characters.
    if (!path || !::GetFullPathNameA(path, MAX_PATH, full, nullptr))
        lstrcpynA(full, path ? path : "", MAX_PATH);
    m_strPathName = full;
    const int slash = m_strPathName.ReverseFind('\\');
    // The title is the part after the last backslash: C:\docs\plan.txt gives plan.txt.
    SetTitle(slash < 0 ? full : full + slash + 1);
    if (addToRecent && AfxGetApp())
        AfxGetApp()->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* view)
{
    // A null view or one already listed is ignored, so a view appears at most once.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    m_views.push_back(view);
    view->m_pDocument = this;
    // May delete this document when it auto-deletes and the list has just become empty.
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    auto at = std::find(m_views.begin(), m_views.end(), view);
    if (at == m_views.end())
        return;
    m_views.erase(at);
    view->m_pDocument = nullptr;
    // This can end in OnCloseDocument and delete the document, so a caller must not touch it after
    // removing the last view.
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    // Positions are index + 1, so the first view is 1 and nullptr stays free to mean the end.
    return m_views.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(1));
}

CView* CDocument::GetNextView(POSITION& pos) const
{
    // With two views, position 1 gives view 0 and moves to 2, then position 2 gives view 1 and
    // moves to nullptr; a stale position makes at() throw.
    size_t index = static_cast<size_t>(reinterpret_cast<INT_PTR>(pos) - 1);
    CView* view = m_views.at(index);
    pos = index + 1 < m_views.size() ? reinterpret_cast<POSITION>(static_cast<INT_PTR>(index + 2)) : nullptr;
    return view;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    std::vector<CView*> views = m_views; // a view may go away while updating
    // The sender has already shown its own change, so it is skipped.
    for (CView* view : views)
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
}

void CDocument::OnChangedViewList()
{
    if (m_views.empty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_views) {
        // Hidden views and views without windows take no number.
        if (!view->m_hWnd || !view->IsWindowVisible())
            continue;
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    // Numbers start only when two or more frames show the document: three frames get 1, 2 and 3,
    // while a single frame gets 0 and so no suffix in its title.
    int number = frames.size() > 1 ? 1 : 0;
    for (CFrameWnd* frame : frames) {
        frame->m_nWindow = number ? number++ : 0;
        frame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument()
{
    // The contents are cleared before the path so a new document starts both empty and unnamed.
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char*)
{
    // The path is not read here; only the old contents are cleared.
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char*)
{
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Keep this object alive while its frames go (their views leave the list one by one).
    BOOL autoDelete = m_bAutoDelete;
    // With auto-delete off, removing the last view below cannot call back into OnCloseDocument and
    // delete the object mid-loop.
    m_bAutoDelete = FALSE;
    while (!m_views.empty()) {
        CView* view = m_views.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame->m_hWnd) {
            frame->DestroyWindow();
        } else {
            view->DestroyWindow();
        }
        // A view with no window is still first after DestroyWindow; removing it here keeps the
        // loop from spinning on it.
        if (!m_views.empty() && m_views.front() == view)
            RemoveView(view); // a view without a window
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    // After this the object is gone, and callers must return without touching it.
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Another frame still shows this document: closing this one loses nothing.
    for (CView* view : m_views) {
        CFrameWnd* other = view->GetParentFrame();
        if (other && other != frame)
            return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // The prompt names the path, else the title, else the framework's untitled string.
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    if (name.IsEmpty())
        AfxFormatString1(name, AFX_IDS_UNTITLED, nullptr);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    // Yes saves and passes on the save's result; No discards the changes and lets the close go on;
    // Cancel or any other answer stops it.
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDocument::DoFileSave()
{
    // Attributes are read only when there is a path; a file that does not exist yet reads as
    // INVALID_FILE_ATTRIBUTES and is saved to its path.
    DWORD attributes = m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(m_strPathName);
    // No name yet, or a read-only file: ask for a name.
    if (m_strPathName.IsEmpty() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)))
        return DoSave(nullptr);
    return DoSave(m_strPathName);
}

BOOL CDocument::DoSave(const char* path, BOOL replace)
{
    CString target(path);
    // An empty path asks for one, starting from the current path or title, and a cancelled prompt
    // returns FALSE.
    if (target.IsEmpty()) {
        target = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        CWinApp* app = AfxGetApp();
        if (!app || !app->DoPromptFileName(target, "Save As", OFN_PATHMUSTEXIST, FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(target))
        return FALSE;
    // With replace FALSE a copy is written, and the document keeps its own path and title.
    if (replace)
        SetPathName(target);
    return TRUE;
}

void CDocument::OnFileClose()
{
    // A cancelled prompt keeps the document open.
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}
void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}

BOOL CDocument::OnCmdMsg(kvfw::CmdRequest& request)
{
    // The document's own handlers come before the template's.
    if (CCmdTarget::OnCmdMsg(request))
        return TRUE;
    return m_pDocTemplate ? m_pDocTemplate->OnCmdMsg(request) : FALSE;
}

// ---- files and mail -------------------------------------------------------------------------

namespace {

SendMailHook& MailHook()
{
    // A local static is built on first use, so setting the hook never depends on the order in
    // which globals start up.
    static SendMailHook hook;
    return hook;
}

CString FrameworkPrompt(UINT id, const char* fileName)
{
    CString text;
    AfxFormatString1(text, id, fileName);
    return text;
}

} // namespace

void AfxSetSendMailHook(SendMailHook hook)
{
    // An empty hook brings back the MAPI32 route.
    MailHook() = std::move(hook);
}

CFile* CDocument::GetFile(const char* path, UINT flags, DWORD* error)
{
    // unique_ptr frees the object when Open fails; on success the caller owns it and hands it back
    // through ReleaseFile.
    std::unique_ptr<CFile> file(new CFile);
    if (!file->Open(path, flags, error))
        return nullptr;
    return file.release();
}

void CDocument::ReleaseFile(CFile* file, BOOL abort)
{
    if (!file)
        return;
    // Abort closes without reporting errors, for a file left behind by a failure.
    if (abort)
        file->Abort();
    else
        file->Close();
    delete file;
}

void CDocument::ReportSaveLoadException(const char* path, DWORD error, BOOL saving, UINT defaultPromptId)
{
    if (defaultPromptId == 0)
        defaultPromptId = saving ? AFX_IDP_FAILED_TO_SAVE_DOC : AFX_IDP_FAILED_TO_OPEN_DOC;
    CString text = FrameworkPrompt(defaultPromptId, path);
    if (error) {
        // The system's reason, when it has words for it, follows the prompt.
        char* reason = nullptr;
        // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
        // in reason, which is why the pointer's own address is passed; LocalFree releases it.
        DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*>(&reason), 0, nullptr);
        if (length && reason) {
            CString words(reason);
            // System messages end in a line break, which would leave a blank line in the box.
            words.TrimRight();
            text += "\n";
            text += words;
        }
        if (reason)
            ::LocalFree(reason);
    }
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

void CDocument::OnFileSendMail()
{
    // A document without a file has nothing to attach yet.
    if (m_strPathName.IsEmpty() && !DoFileSave())
        return;
    if (m_strPathName.IsEmpty())
        return;

    HMODULE mapi = nullptr;
    // The hook is copied so the call below works on one fixed function.
    SendMailHook send = MailHook();
    if (!send) {
        // The library is loaded for this one send and freed after it.
        mapi = ::LoadLibraryA("MAPI32.DLL");
        auto function =
            mapi ? reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(::GetProcAddress(mapi, "MAPISendMail")))
                 : nullptr;
        if (!function) {
            if (mapi)
                ::FreeLibrary(mapi);
            AfxMessageBox(FrameworkPrompt(AFX_IDP_FAILED_MAPI_LOAD, nullptr), MB_ICONEXCLAMATION);
            return;
        }
        send = [function](HWND owner, MapiMessage& message) {
            // MAPI_LOGON_UI lets the mail system ask for a logon, and MAPI_DIALOG shows the
            // message so the user can address and send it.
            return function(0, reinterpret_cast<ULONG_PTR>(owner), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
        };
    }

    // The attachment shows under the document's title, with the file's extension.
    CString title = m_strTitle;
    int dot = m_strPathName.ReverseFind('.');
    int slash = m_strPathName.ReverseFind('\\');
    // dot > slash keeps a dot in a folder name from counting: C:\d\report.txt with the title
    // report gives report.txt, while a title that already has a dot is left alone.
    if (dot > slash && title.Find('.') < 0)
        title += m_strPathName.Mid(dot);
    MapiFileDesc attachment = {};
    // -1 (all bits set) keeps the attachment out of the body text.
    attachment.nPosition = static_cast<ULONG>(-1);
    attachment.lpszPathName = const_cast<char*>(m_strPathName.GetString());
    attachment.lpszFileName = const_cast<char*>(title.GetString());
    MapiMessage message = {};
    message.nFileCount = 1;
    message.lpFiles = &attachment;

    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->m_hWnd : nullptr;
    ULONG result;
    {
        // The mail system's dialog is modal over the whole program.
        CFrameWnd* frame = main ? dynamic_cast<CFrameWnd*>(main) : nullptr;
        if (frame)
            frame->BeginModalState();
        result = send(owner, message);
        if (frame)
            frame->EndModalState();
    }
    // The library is freed only after the send, since the function lives in it.
    if (mapi)
        ::FreeLibrary(mapi);
    // A cancel by the user is not reported as a failure.
    if (result != SUCCESS_SUCCESS && result != MAPI_USER_ABORT)
        AfxMessageBox(FrameworkPrompt(AFX_IDP_FAILED_MAPI_SEND, nullptr), MB_ICONEXCLAMATION);
}

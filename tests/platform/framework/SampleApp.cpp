/*
 * Implements the sample MDI program the framework tests drive. The route, toggle, pick and ping
 * handlers call Trace, which appends "owner:id" to one process-wide vector. Each class maps its
 * own range of route IDs, so the trace shows which object along the command route took a command.
 * Documents and the counted frames keep live-object counts in statics, and documents record their
 * saves. InitInstance sets the registry key, loads four recent-file entries, registers the single
 * template and shows the main frame.
 */
#include "SampleApp.h"

std::vector<std::string>& CommandTrace()
{
    // A function-local static is built on first use and shared by every caller for the rest of the
    // process.
    static std::vector<std::string> trace;
    return trace;
}

void Trace(const char* who, UINT id)
{
    // For example, the document handling command 32810 adds "doc:32810".
    CommandTrace().push_back(std::string(who) + ":" + std::to_string(id));
}

// ---- document --------------------------------------------------------------------------------

int CSampleDoc::s_liveCount = 0;
std::vector<std::string> CSampleDoc::s_allSaves;

IMPLEMENT_DYNCREATE(CSampleDoc, CDocument)

BEGIN_MESSAGE_MAP(CSampleDoc, CDocument)
    ON_COMMAND_RANGE(ID_ROUTE_VIEW, ID_ROUTE_DOC, OnRoute)
    ON_COMMAND(ID_SAMPLE_TOGGLE, OnToggle)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_TOGGLE, OnUpdateToggle)
    ON_COMMAND_RANGE(ID_PICK_FIRST, ID_PICK_LAST, OnPick)
    ON_UPDATE_COMMAND_UI_RANGE(ID_PICK_FIRST, ID_PICK_LAST, OnUpdatePick)
END_MESSAGE_MAP()

CSampleDoc::CSampleDoc()
{
    // Incremented here and decremented in the destructor, so s_liveCount equals the number of
    // CSampleDoc objects that currently exist.
    ++s_liveCount;
}
CSampleDoc::~CSampleDoc()
{
    --s_liveCount;
}

BOOL CSampleDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

BOOL CSampleDoc::OnOpenDocument(const char* path)
{
    // Opens only files that can be read while others may read them too.
    DWORD error = 0;
    // On failure, error receives the reason, which ReportSaveLoadException turns into the
    // failed-to-open message; returning FALSE then fails the whole open.
    CFile* file = GetFile(path, CFile::modeRead | CFile::shareDenyWrite, &error);
    if (!file) {
        ReportSaveLoadException(path, error, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    m_openedLength = file->GetLength();
    // The handle is released before CDocument::OnOpenDocument opens the same path again; only the
    // length was needed from it.
    ReleaseFile(file, FALSE);
    POSITION pos = GetFirstViewPosition();
    // A document that has no view yet has no frame, so this records false.
    CView* view = pos ? GetNextView(pos) : nullptr;
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    m_windowShownWhileOpening = frame && frame->IsWindowVisible();
    return CDocument::OnOpenDocument(path);
}

BOOL CSampleDoc::OnSaveDocument(const char* path)
{
    // The path is recorded per document and globally before the base save runs, so it is recorded
    // even when that save fails.
    m_savedTo.emplace_back(path);
    s_allSaves.emplace_back(path);
    return CDocument::OnSaveDocument(path);
}

void CSampleDoc::OnRoute(UINT id)
{
    Trace("doc", id);
}

void CSampleDoc::OnToggle()
{
    m_toggled = !m_toggled;
    Trace("doc", ID_SAMPLE_TOGGLE);
}

void CSampleDoc::OnUpdateToggle(CCmdUI* cmdUI)
{
    // The toggle command is disabled while the document is locked, and its check mark follows
    // m_toggled.
    cmdUI->Enable(!m_locked);
    cmdUI->SetCheck(m_toggled ? 1 : 0);
}

void CSampleDoc::OnPick(UINT id)
{
    m_picked = static_cast<int>(id);
    Trace("doc", id);
}

void CSampleDoc::OnUpdatePick(CCmdUI* cmdUI)
{
    if (cmdUI->m_hSubMenu) {
        // The "Pick" entry of the Edit menu itself: the framework leaves it enabled.
        cmdUI->Enable(!m_locked);
        return;
    }
    // Exactly one item of the pick range shows the radio mark: the one whose ID equals m_picked,
    // which starts at ID_PICK_FIRST.
    cmdUI->SetRadio(static_cast<int>(cmdUI->m_nID) == m_picked);
}

// ---- view ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSampleView, CView)

BEGIN_MESSAGE_MAP(CSampleView, CView)
    ON_COMMAND_RANGE(ID_ROUTE_VIEW, ID_ROUTE_VIEW, OnRoute)
END_MESSAGE_MAP()

void CSampleView::OnInitialUpdate()
{
    ++m_initialUpdates;
    CView::OnInitialUpdate();
}

void CSampleView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    // Counts each OnUpdate call; m_initialUpdates counts only the first update of a view.
    ++m_updates;
    CView::OnUpdate(sender, hint, hintObject);
}

void CSampleView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    // Appends "+" or "-" for each call, so one string holds the full order of activation changes.
    m_activations += activate ? "+" : "-";
    CView::OnActivateView(activate, activated, deactivated);
}

void CSampleView::OnRoute(UINT id)
{
    Trace("view", id);
}

// ---- child frame -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSampleChild, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CSampleChild, CMDIChildWnd)
    ON_COMMAND_RANGE(ID_ROUTE_VIEW, ID_ROUTE_CHILD, OnRoute)
END_MESSAGE_MAP()

void CSampleChild::OnRoute(UINT id)
{
    Trace("child", id);
}

// ---- main frame ------------------------------------------------------------------------------

UINT CSampleMainFrame::s_pingMessage = ::RegisterWindowMessageA("KvFwSamplePing");

IMPLEMENT_DYNCREATE(CSampleMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CSampleMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND_RANGE(ID_ROUTE_VIEW, ID_ROUTE_MAIN, OnRoute)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_DOCS, OnUpdateDocCount)
    ON_COMMAND(IDC_BAR_BUTTON, OnBarButton)
    ON_UPDATE_COMMAND_UI(IDC_BAR_BUTTON, OnUpdateBarButton)
    ON_REGISTERED_MESSAGE(s_pingMessage, OnPingMessage)
END_MESSAGE_MAP()

int CSampleMainFrame::OnCreate(LPCREATESTRUCTA cs)
{
    // Returning -1 from OnCreate aborts the window's creation; each bar failure below does the
    // same.
    if (CMDIFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS) ||
        !m_toolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    // The panes are the message pane, the document count and Caps Lock; the count passed to
    // SetIndicators must match the array's three entries.
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_DOCS, ID_INDICATOR_CAPS};
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 3))
        return -1;
    if (!m_dialogBar.Create(this, IDD_BAR, WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_DIALOGBAR))
        return -1;
    // Lays out the tool bar, status bar and dialog bar around the MDI client area.
    RecalcLayout();
    return 0;
}

void CSampleMainFrame::OnRoute(UINT id)
{
    Trace("main", id);
}

void CSampleMainFrame::OnUpdateDocCount(CCmdUI* cmdUI)
{
    CSampleApp* app = static_cast<CSampleApp*>(AfxGetApp());
    CString text;
    // Fills the ID_INDICATOR_DOCS pane with the first template's document count, for example
    // "Documents: 2".
    text.Format("Documents: %d", app->Template()->GetDocumentCount());
    cmdUI->SetText(text);
}

void CSampleMainFrame::OnBarButton()
{
    ++m_barClicks;
}

void CSampleMainFrame::OnUpdateBarButton(CCmdUI* cmdUI)
{
    // m_barButtonEnabled starts false, so the dialog bar's button is disabled until a test sets
    // it.
    cmdUI->Enable(m_barButtonEnabled);
}

LRESULT CSampleMainFrame::OnPingMessage(WPARAM wParam, LPARAM lParam)
{
    m_pings += static_cast<int>(wParam);
    // Returning lParam + 1 lets the sender confirm from the reply that this handler ran.
    return lParam + 1;
}

// ---- application -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSampleApp, CWinApp)
    ON_COMMAND_RANGE(ID_ROUTE_VIEW, ID_ROUTE_APP, OnRoute)
    ON_COMMAND(ID_SAMPLE_PING, OnPing)
END_MESSAGE_MAP()

CSampleApp::CSampleApp(const char* appName) : CWinApp(appName) {}

BOOL CSampleApp::InitInstance()
{
    // Settings go under HKEY_CURRENT_USER\Software\KvTest\<app name>, where the recent-file tests
    // read them.
    SetRegistryKey("KvTest");
    // Keeps at most four recent-file entries.
    LoadStdProfileSettings(4);
    AddDocTemplate(new CMultiDocTemplate(IDR_SAMPLEDOC, RUNTIME_CLASS(CSampleDoc), RUNTIME_CLASS(CSampleChild),
                                         RUNTIME_CLASS(CSampleView)));
    CSampleMainFrame* frame = new CSampleMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    return TRUE;
}

void CSampleApp::OnRoute(UINT id)
{
    Trace("app", id);
}

void CSampleApp::OnPing()
{
    Trace("app", ID_SAMPLE_PING);
}

// ---- dialogs ---------------------------------------------------------------------------------

BOOL CValuesDlg::OnInitDialog()
{
    // The combo box is filled before CDialog::OnInitDialog, which runs UpdateData(FALSE); without
    // the items, DDX_CBIndex would have nothing to select for m_kind (0, "Plain").
    for (const char* kind : {"Plain", "Fancy", "Odd"})
        SendDlgItemMessage(IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
    return CDialog::OnInitDialog();
}

void CValuesDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_NAME, m_nameEdit);
    DDX_Control(dx, IDC_KIND, m_kindBox);
    DDX_Text(dx, IDC_COUNT, m_count);
    // Each DDV check follows the DDX call for the same field, so it validates the value just read:
    // count 1..10, name at most 12 characters, gain 0.0..1.0.
    DDV_MinMaxInt(dx, m_count, 1, 10);
    DDX_Text(dx, IDC_NAME, m_name);
    DDV_MaxChars(dx, m_name, 12);
    DDX_Check(dx, IDC_ENABLED, m_enabled);
    // m_choice is the index of the checked button in the group that starts at IDC_RADIO_A.
    DDX_Radio(dx, IDC_RADIO_A, m_choice);
    DDX_CBIndex(dx, IDC_KIND, m_kind);
    DDX_Text(dx, IDC_GAIN, m_gain);
    DDV_MinMaxDouble(dx, m_gain, 0.0, 1.0);
}

void CPageOne::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_PAGE_NUMBER, m_number);
    // The page number must lie in 0..99 for the exchange to succeed.
    DDV_MinMaxInt(dx, m_number, 0, 99);
}

BOOL CPageOne::OnApply()
{
    ++m_applied;
    return CPropertyPage::OnApply();
}

void CPageTwo::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_PAGE_TEXT, m_text);
}

BOOL CPageTwo::OnSetActive()
{
    ++m_activations;
    return CPropertyPage::OnSetActive();
}

int CSampleMiniFrame::s_liveCount = 0;
int CSampleCountedChild::s_liveCount = 0;

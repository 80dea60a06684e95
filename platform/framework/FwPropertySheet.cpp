/*
 * Wraps the system property sheet around framework pages. BuildHeader turns each added
 * CPropertyPage into a PROPSHEETPAGEA record and fills the sheet header, then DoModal or Create
 * passes it to PropertySheetA. Each record carries its page object in lParam, which PageDialogProc
 * uses at WM_INITDIALOG to attach the page's dialog window. The sheet window is attached in
 * SheetCallback, which finds its object through a thread-local pointer set just before
 * PropertySheetA and cleared right after. OnNotify turns the sheet's PSN_ notifications into the
 * page's virtual handlers, and it records in sheet fields the active page index and whether the
 * sheet closed with OK.
 */
#include "FwPropertySheet.h"
#include "FwApp.h"

namespace {
// Set only around PropertySheetA, per thread, so the callback can find the sheet before its window
// is attached; the callback clears it after one use.
thread_local CPropertySheet* t_sheetBeingCreated = nullptr;
}

// ============================================================================================
// CPropertyPage

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId, nullptr)
{
    // A caption id of zero leaves the tab title to the dialog template.
    if (captionId)
        m_strCaption.LoadString(captionId);
}

BOOL CPropertyPage::OnSetActive()
{
    // The first activation follows OnInitDialog, which has filled the controls already.
    if (!m_bFirstSetActive)
        UpdateData(FALSE);
    // Later activations load the members into the controls again.
    m_bFirstSetActive = FALSE;
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // FALSE, from a failed exchange, makes OnNotify keep the page in front.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    // Applies by running the page's OK handling; the page is taken as accepted.
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

void CPropertyPage::SetModified(BOOL changed)
{
    // The sheet is the page's parent; PSM_CHANGED enables its Apply button and PSM_UNCHANGED drops
    // this page's change.
    HWND sheet = ::GetParent(m_hWnd);
    if (sheet)
        ::SendMessageA(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    // Result values follow the sheet's rules: -1 refuses activation, TRUE from PSN_KILLACTIVE
    // keeps the page, TRUE from PSN_QUERYCANCEL refuses to cancel.
    switch (header->code) {
    case PSN_SETACTIVE:
        // The index kept here is what GetActiveIndex reports when the sheet has no window.
        if (m_pSheet)
            m_pSheet->m_nLastActive = m_pSheet->GetPageIndex(this);
        *result = OnSetActive() ? 0 : -1;
        return TRUE;
    case PSN_KILLACTIVE:
        *result = OnKillActive() ? FALSE : TRUE;
        return TRUE;
    case PSN_APPLY:
        if (!OnApply()) {
            *result = PSNRET_INVALID_NOCHANGEPAGE;
            return TRUE;
        }
        // OK (not Apply) closes the sheet as accepted.
        if (m_pSheet && reinterpret_cast<PSHNOTIFY*>(lParam)->lParam)
            m_pSheet->m_bClosedWithOK = TRUE;
        *result = PSNRET_NOERROR;
        return TRUE;
    case PSN_RESET:
        OnReset();
        *result = 0;
        return TRUE;
    case PSN_QUERYCANCEL:
        *result = OnQueryCancel() ? FALSE : TRUE;
        return TRUE;
    default:
        return CDialog::OnNotify(wParam, lParam, result);
    }
}

// At WM_INITDIALOG lp is the page's PROPSHEETPAGE; the page is marked modeless and first-active,
// attached to the window, then gets its init message. Other messages go to the common dialog
// procedure.
INT_PTR CALLBACK CPropertyPage::PageDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        // The page object comes in the PROPSHEETPAGE the sheet built.
        const PROPSHEETPAGEA* psp = reinterpret_cast<const PROPSHEETPAGEA*>(lp);
        CPropertyPage* page = psp ? reinterpret_cast<CPropertyPage*>(psp->lParam) : nullptr;
        // A record without a page object gets the default focus and no framework object.
        if (!page)
            return TRUE;
        page->m_bModal = FALSE;
        page->m_bFirstSetActive = TRUE;
        page->AttachObject(hwnd);
        return page->HandleDialogMessage(msg, wp, lp);
    }
    return CDialog::DialogProc(hwnd, msg, wp, lp);
}

// ============================================================================================
// CPropertySheet

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption), m_pParentWnd(parent), m_nStartPage(selectPage)
{
}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_nStartPage(selectPage)
{
    // The caption is loaded from the string resource; the sheet passes it as the sheet caption.
    m_strCaption.LoadString(captionId);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    // A null page is ignored; the page learns its sheet for notifications.
    page->m_pSheet = this;
    m_pages.push_back(page);
    if (m_hWnd) {
        std::vector<PROPSHEETPAGEA> one;
        // Records are rebuilt for every page, so the last one is the new page's, the only one
        // handed to the open sheet.
        BuildHeader(one, m_bModeless);
        HPROPSHEETPAGE handle = ::CreatePropertySheetPageA(&one.back());
        if (handle)
            SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle));
    }
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    // Linear search; -1 when the page is not in the sheet.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return static_cast<int>(i);
    return -1;
}

int CPropertySheet::GetActiveIndex() const
{
    if (!m_hWnd)
        return m_nLastActive;
    // With a window, the tab control's current selection; without one, or without a tab control,
    // the last index a page recorded.
    HWND tab = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL));
    return tab ? static_cast<int>(::SendMessageA(tab, TCM_GETCURSEL, 0, 0)) : m_nLastActive;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    int index = GetActiveIndex();
    // An out-of-range index, such as -1, gives null.
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (!m_hWnd) {
        // Before the sheet exists the index becomes the start page.
        m_nStartPage = static_cast<UINT>(index);
        return TRUE;
    }
    return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index), 0));
}

void CPropertySheet::BuildHeader(std::vector<PROPSHEETPAGEA>& pages, BOOL modeless)
{
    pages.clear();
    for (CPropertyPage* page : m_pages) {
        // Starts from the page's own record and overrides the fields the framework owns; lParam
        // carries the page to PageDialogProc.
        PROPSHEETPAGEA psp = page->m_psp;
        psp.dwSize = sizeof psp;
        psp.dwFlags |= PSP_DEFAULT;
        psp.hInstance = AfxGetResourceHandle();
        psp.pszTemplate = MAKEINTRESOURCEA(page->m_nIDTemplate);
        psp.pfnDlgProc = &CPropertyPage::PageDialogProc;
        psp.lParam = reinterpret_cast<LPARAM>(page);
        if (!page->m_strCaption.IsEmpty()) {
            psp.dwFlags |= PSP_USETITLE;
            psp.pszTitle = page->m_strCaption;
        }
        pages.push_back(psp);
    }
    m_psh.dwSize = sizeof m_psh;
    // A sheet run modeless once and modal later must not keep the modeless flag.
    m_psh.dwFlags =
        (m_psh.dwFlags & ~PSH_MODELESS) | PSH_PROPSHEETPAGE | PSH_USECALLBACK | (modeless ? PSH_MODELESS : 0);
    m_psh.hInstance = AfxGetResourceHandle();
    m_psh.pszCaption = m_strCaption;
    m_psh.nPages = static_cast<UINT>(pages.size());
    // An out-of-range start page falls back to the first: with 3 pages and start page 5, 0.
    m_psh.nStartPage = m_nStartPage < pages.size() ? m_nStartPage : 0;
    m_psh.ppsp = pages.data();
    m_psh.pfnCallback = &CPropertySheet::SheetCallback;
    // Owner is the given parent, else the main window, else none.
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    m_psh.hwndParent = parent;
}

int CALLBACK CPropertySheet::SheetCallback(HWND hwnd, UINT msg, LPARAM)
{
    if (msg == PSCB_INITIALIZED && t_sheetBeingCreated) {
        CPropertySheet* sheet = t_sheetBeingCreated;
        t_sheetBeingCreated = nullptr;
        sheet->SubclassWindow(hwnd);
        sheet->OnInitDialog();
        // A modal sheet opens in the middle of the work area, as the program's dialogs do; the
        // system's sheet template has no place of its own and would sit in its owner's corner.
        if (!sheet->m_bModeless) {
            RECT work{}, own{};
            ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            ::GetWindowRect(hwnd, &own);
            // Centres on the work area: a 1920-wide area starting at 0 and a 600-wide sheet give x
            // = 660.
            const int x = work.left + ((work.right - work.left) - (own.right - own.left)) / 2;
            const int y = work.top + ((work.bottom - work.top) - (own.bottom - own.top)) / 2;
            ::SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return 0;
}

INT_PTR CPropertySheet::DoModal()
{
    // A sheet with no pages is not shown and counts as cancelled.
    if (m_pages.empty())
        return IDCANCEL;
    std::vector<PROPSHEETPAGEA> pages;
    m_bModeless = FALSE;
    BuildHeader(pages, FALSE);
    // Only a page's PSN_APPLY for OK sets this again, so a sheet left by Cancel or Close reports
    // IDCANCEL.
    m_bClosedWithOK = FALSE;
    m_nLastActive = static_cast<int>(m_psh.nStartPage);
    // Each page's first activation again skips the data exchange its OnInitDialog already did.
    for (CPropertyPage* page : m_pages)
        page->m_bFirstSetActive = TRUE;
    t_sheetBeingCreated = this;
    // The sheet is owned by the top-level window above the owner for the modal run.
    m_psh.hwndParent = kvfw::TopLevelOwner(m_psh.hwndParent);
    kvfw::ModalOwnerScope modal(m_psh.hwndParent);
    INT_PTR result = ::PropertySheetA(&m_psh);
    t_sheetBeingCreated = nullptr;
    // The window is gone when PropertySheetA returns, so the object is detached.
    if (m_hWnd)
        UnsubclassWindow();
    // A negative return from the system is an error, reported as -1.
    if (result < 0)
        return -1;
    return m_bClosedWithOK ? IDOK : IDCANCEL;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle)
{
    if (m_pages.empty())
        return FALSE;
    if (parent)
        m_pParentWnd = parent;
    // The flag keeps SheetCallback from centring a modeless sheet.
    m_bModeless = TRUE;
    static thread_local std::vector<PROPSHEETPAGEA> pages; // read during creation only
    BuildHeader(pages, TRUE);
    t_sheetBeingCreated = this;
    HWND hwnd = reinterpret_cast<HWND>(::PropertySheetA(&m_psh));
    t_sheetBeingCreated = nullptr;
    if (!hwnd)
        return FALSE;
    // Attaches the window here if the callback did not.
    if (!m_hWnd)
        SubclassWindow(hwnd);
    // -1 keeps the style the sheet was made with and 0 keeps the extended style; other values
    // replace it whole.
    if (style != static_cast<DWORD>(-1))
        ::SetWindowLongPtrA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
    if (exStyle)
        ::SetWindowLongPtrA(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
    return TRUE;
}

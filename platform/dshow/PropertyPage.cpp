/*
 * Implements IPropertyPage over a dialog template of a module, leaving the settings work to the
 * deriving page's hooks. SetObjects connects the page to the first object through OnConnect.
 * Activate creates the dialog and calls OnActivate, and while it does, SetDirty changes nothing.
 * Apply calls OnApplyChanges only when the page is dirty. DialogProc routes messages to
 * OnReceiveMessage only for the window the page currently owns.
 */
#include "PropertyPage.h"

#include <cstring>

namespace {

LPOLESTR TaskMemString(const std::wstring& text)
{
    // The size includes the terminating null. The memory comes from CoTaskMemAlloc because the
    // page frame frees the PROPPAGEINFO strings with CoTaskMemFree.
    const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy)
        std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

} // namespace

PropertyPage::~PropertyPage()
{
    if (m_dlg)
        DestroyWindow(m_dlg);
    if (m_site)
        m_site->Release();
}

void PropertyPage::Setup(HINSTANCE instance, int dialogId, const wchar_t* title)
{
    m_instance = instance;
    m_dialogId = dialogId;
    m_title = title ? title : L"";
}

void PropertyPage::SetHelp(const wchar_t* file, DWORD context)
{
    m_helpFile = file ? file : L"";
    m_helpContext = context;
}

void PropertyPage::SetDirty(bool dirty)
{
    if (m_activating)
        return; // filling the controls is no change
    m_dirty = dirty;
    if (m_site)
        m_site->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
}

STDMETHODIMP PropertyPage::SetPageSite(IPropertyPageSite* site)
{
    // A second site while one is held is refused; passing null releases the current site.
    if (site && m_site)
        return E_UNEXPECTED;
    if (site)
        site->AddRef();
    if (m_site)
        m_site->Release();
    m_site = site;
    return S_OK;
}

STDMETHODIMP PropertyPage::Activate(HWND parent, LPCRECT rect, BOOL)
{
    if (!rect)
        return E_POINTER;
    if (m_dlg)
        return E_UNEXPECTED;
    // The flag covers dialog creation and OnActivate, so the control notifications caused by
    // filling the controls do not mark the page dirty.
    m_activating = true;
    HWND dlg = CreateDialogParamW(m_instance, MAKEINTRESOURCEW(m_dialogId), parent, DialogProc,
                                  reinterpret_cast<LPARAM>(this));
    if (!dlg) {
        m_activating = false;
        return E_OUTOFMEMORY;
    }
    // DialogProc already set m_dlg during WM_INITDIALOG; it is set again here in case that message
    // did not carry this page.
    m_dlg = dlg;
    OnActivate();
    m_activating = false;
    Move(rect);
    return S_OK;
}

STDMETHODIMP PropertyPage::Deactivate()
{
    if (!m_dlg)
        return E_UNEXPECTED;
    OnDeactivate();
    DestroyWindow(m_dlg);
    m_dlg = nullptr;
    return S_OK;
}

STDMETHODIMP PropertyPage::GetPageInfo(PROPPAGEINFO* info)
{
    if (!info)
        return E_POINTER;
    std::memset(info, 0, sizeof(*info));
    info->cb = sizeof(*info);
    info->pszTitle = TaskMemString(m_title);
    // On any failure, whatever was allocated is freed again, so the caller gets no strings to
    // free.
    if (!info->pszTitle)
        return E_OUTOFMEMORY;
    if (!m_helpFile.empty()) {
        info->pszHelpFile = TaskMemString(m_helpFile);
        if (!info->pszHelpFile) {
            CoTaskMemFree(info->pszTitle);
            info->pszTitle = nullptr;
            return E_OUTOFMEMORY;
        }
        info->dwHelpContext = m_helpContext;
    }
    // This fallback size is used when the probe dialog below cannot be created.
    info->size.cx = 300;
    info->size.cy = 150;
    // The dialog's own size when its template can be created hidden.
    HWND probe = CreateDialogParamW(m_instance, MAKEINTRESOURCEW(m_dialogId), GetDesktopWindow(), DialogProc, 0);
    if (probe) {
        RECT r;
        GetWindowRect(probe, &r);
        info->size.cx = r.right - r.left;
        info->size.cy = r.bottom - r.top;
        DestroyWindow(probe);
    }
    return S_OK;
}

STDMETHODIMP PropertyPage::SetObjects(ULONG count, IUnknown** objects)
{
    // A count of zero only disconnects. Otherwise only the first object is used; any earlier
    // object is disconnected before OnConnect.
    if (count == 0) {
        if (m_connected)
            OnDisconnect();
        m_connected = false;
        return S_OK;
    }
    if (!objects || !objects[0])
        return E_POINTER;
    if (m_connected)
        OnDisconnect();
    HRESULT hr = OnConnect(objects[0]);
    // A failing OnConnect leaves the page disconnected, so Apply then returns E_UNEXPECTED.
    m_connected = SUCCEEDED(hr);
    return hr;
}

STDMETHODIMP PropertyPage::Show(UINT cmdShow)
{
    if (!m_dlg)
        return E_UNEXPECTED;
    ShowWindow(m_dlg, cmdShow);
    return S_OK;
}

STDMETHODIMP PropertyPage::Move(LPCRECT rect)
{
    if (!rect)
        return E_POINTER;
    if (!m_dlg)
        return E_UNEXPECTED;
    MoveWindow(m_dlg, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

STDMETHODIMP PropertyPage::IsPageDirty()
{
    return m_dirty ? S_OK : S_FALSE;
}

STDMETHODIMP PropertyPage::Apply()
{
    if (!m_connected)
        return E_UNEXPECTED;
    // A clean page does not call OnApplyChanges.
    if (!m_dirty)
        return S_OK;
    HRESULT hr = OnApplyChanges();
    if (SUCCEEDED(hr))
        SetDirty(false);
    return hr;
}

STDMETHODIMP PropertyPage::Help(LPCOLESTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP PropertyPage::TranslateAccelerator(MSG* msg)
{
    if (!msg)
        return E_POINTER;
    return m_dlg && IsDialogMessageW(m_dlg, msg) ? S_OK : S_FALSE;
}

INT_PTR CALLBACK PropertyPage::DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        // The page pointer is kept in the window's user data for the messages after WM_INITDIALOG.
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        if (lp)
            reinterpret_cast<PropertyPage*>(lp)->m_dlg = dlg;
        return TRUE;
    }
    auto* page = reinterpret_cast<PropertyPage*>(GetWindowLongPtrW(dlg, DWLP_USER));
    // The check on m_dlg keeps messages from the probe dialog, or from a window the page no longer
    // owns, away from the page.
    if (!page || page->m_dlg != dlg)
        return FALSE;
    return page->OnReceiveMessage(msg, wp, lp);
}

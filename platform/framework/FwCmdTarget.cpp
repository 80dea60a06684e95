/*
 * Runtime class checks, the empty root message and interface maps, command routing and the CCmdUI
 * that carries a menu item or control through an update. DispatchCmdMsg walks an object's map
 * chain from its most derived map to the root through each map's base function, matching entries
 * by kind, by id range and, except for update UI, by notification code. DoUpdate sends an update
 * request and, when told to, then enables the item by whether a handler entry exists for its id.
 */
#include "FwCmdTarget.h"
#include "FwWnd.h"

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // The class itself counts as derived from itself; the walk ends at a null base.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

// The root class has no base, which ends every IsDerivedFrom walk.
const CRuntimeClass CObject::kRuntimeClass = {"CObject", nullptr, nullptr};
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const kvfw::MessageMap* CCmdTarget::GetThisMessageMap()
{
    // The End entry and null base end every message-map walk here.
    static const kvfw::MessageEntry entries[] = {{kvfw::EntryKind::End, 0, 0, 0, nullptr, nullptr, nullptr}};
    static const kvfw::MessageMap map = {nullptr, entries};
    return &map;
}

const kvfw::MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const kvfw::InterfaceMap* CCmdTarget::GetThisInterfaceMap()
{
    // The null iid ends every interface-map walk.
    static const kvfw::InterfaceEntry entries[] = {{nullptr, nullptr}};
    static const kvfw::InterfaceMap map = {nullptr, entries};
    return &map;
}

const kvfw::InterfaceMap* CCmdTarget::GetInterfaceMap() const
{
    return GetThisInterfaceMap();
}

void* CCmdTarget::GetInterface(const IID* iid)
{
    // {00000000-0000-0000-C000-000000000046}
    static const IID kIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0, 0, 0, 0, 0, 0x46}};
    if (!iid)
        return nullptr;
    // For IUnknown the first entry of the first non-empty map in the chain answers.
    bool unknown = ::IsEqualIID(*iid, kIUnknown) != FALSE;
    for (const kvfw::InterfaceMap* map = GetInterfaceMap(); map; map = map->base ? map->base() : nullptr) {
        for (const kvfw::InterfaceEntry* e = map->entries; e->iid; ++e)
            if (unknown || ::IsEqualIID(*iid, *e->iid))
                return e->get(this);
    }
    return nullptr;
}

HRESULT CCmdTarget::ExternalQueryInterface(const IID* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = GetInterface(iid);
    if (!*out)
        return E_NOINTERFACE;
    // A reference is added only when an interface was found.
    ExternalAddRef();
    return S_OK;
}

BOOL CCmdTarget::DispatchCmdMsg(kvfw::CmdRequest& request)
{
    // The route picks the entry kind; update-UI entries match on id range alone.
    kvfw::EntryKind wanted = request.route == kvfw::Route::Command    ? kvfw::EntryKind::Command
                             : request.route == kvfw::Route::UpdateUI ? kvfw::EntryKind::UpdateUI
                                                                      : kvfw::EntryKind::Notify;
    for (const kvfw::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const kvfw::MessageEntry* e = map->entries; e->kind != kvfw::EntryKind::End; ++e) {
            if (e->kind != wanted || request.id < e->first || request.id > e->last)
                continue;
            if (wanted != kvfw::EntryKind::UpdateUI && e->message != request.code)
                continue;
            // A probe only reports that a matching entry exists, without calling it.
            if (request.probeOnly)
                return TRUE;
            if (wanted == kvfw::EntryKind::UpdateUI) {
                // An update handler that sets m_bContinueRouting lets later matching entries, in
                // this map and its bases, run as well; otherwise the first one ends the search.
                request.cmdUI->m_bContinueRouting = FALSE;
                e->onCommand(this, request);
                if (!request.cmdUI->m_bContinueRouting)
                    return TRUE;
                continue;
            }
            // A command handler that returns FALSE lets the search go on.
            if (e->onCommand(this, request))
                return TRUE;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(kvfw::CmdRequest& request)
{
    return DispatchCmdMsg(request);
}

BOOL CCmdTarget::RouteCommand(UINT id)
{
    kvfw::CmdRequest request;
    request.id = id;
    return OnCmdMsg(request);
}

void CCmdTarget::BeginWaitCursor()
{
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}
void CCmdTarget::EndWaitCursor()
{
    ::SetCursor(AfxArrowCursor());
}

// ---- CCmdUI: menu items and plain controls ---------------------------------------------------

void CCmdUI::Enable(BOOL on)
{
    if (m_hSubMenu)
        return; // a popup entry stays reachable: handlers that grey one do it by position themselves
    if (m_hMenu) {
        ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // A control losing the focus by being disabled would trap the keyboard; move it on.
        if (!on && ::GetFocus() == m_pOther->m_hWnd)
            ::SendMessage(::GetParent(m_pOther->m_hWnd), WM_NEXTDLGCTL, 0, FALSE);
        ::EnableWindow(m_pOther->m_hWnd, on);
    }
    // Set even when the item names neither a menu nor a control, so DoUpdate still sees the call.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_hSubMenu)
        return; // the popup's entry is never marked for its first item
    if (m_hMenu) {
        ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        // Only controls that report DLGC_BUTTON take the check; others stay unchanged.
        UINT code = static_cast<UINT>(::SendMessage(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0));
        if (code & DLGC_BUTTON)
            ::SendMessage(m_pOther->m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
    }
}

void CCmdUI::SetRadio(BOOL on)
{
    if (m_hSubMenu)
        return;
    if (m_hMenu) {
        // First and last equal the item, so only it gets the radio mark; no other item is cleared.
        if (on)
            ::CheckMenuRadioItem(m_hMenu, m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
    } else {
        // A control shows the radio state as a plain check.
        SetCheck(on ? 1 : 0);
    }
}

void CCmdUI::SetText(const char* text)
{
    if (m_hSubMenu)
        return; // the popup keeps its own name
    if (m_hMenu) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<char*>(text ? text : "");
        ::SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info);
    } else if (m_pOther) {
        AfxSetWindowText(m_pOther->m_hWnd, text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return FALSE;
    // Cleared so that an Enable call from the update handler can be seen afterwards.
    m_bEnableChanged = FALSE;
    kvfw::CmdRequest request;
    request.route = kvfw::Route::UpdateUI;
    request.id = m_nID;
    request.cmdUI = this;
    BOOL handled = target->OnCmdMsg(request);
    // An update handler that leaves the enabled state alone gets the same rule as no handler.
    if (disableIfNoHandler && !m_bEnableChanged) {
        // The item ends enabled exactly when the probe finds a matching entry along the target's
        // route.
        kvfw::CmdRequest probe;
        probe.id = m_nID;
        probe.probeOnly = true;
        Enable(target->OnCmdMsg(probe));
    }
    // Whether an update handler was found, whatever the probe decided.
    return handled;
}

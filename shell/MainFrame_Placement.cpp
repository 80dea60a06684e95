// Closing the main frame: the layout values it writes, when it refuses to close, the end of a
// session, and what goes with its window.
#include "ClipboardCommands.h"
#include "MainFrame.h"
#include "MainFrameWiring.h"
#include "MultiTrackDoc.h"
#include "NyMiniFrame.h"
#include "UiUtilities.h"
#include "ViewGeometry.h"

#include <commctrl.h>

BOOL CMainFrame::CanEndSession()
{
    CWinApp* app = AfxGetApp();
    POSITION pos = app ? app->GetFirstDocTemplatePosition() : nullptr;
    CDocTemplate* docTemplate = pos ? app->GetNextDocTemplate(pos) : nullptr;
    if (!docTemplate)
        return TRUE;
    // An operation under way would have its document saved half done, or closed under it.
    if (IsEngineRunning() || frame_wiring::IsOperationRunning())
        return FALSE;
    for (POSITION docPos = docTemplate->GetFirstDocPosition(); docPos;) {
        auto* doc = dynamic_cast<CNyMultiTrackDoc*>(docTemplate->GetNextDoc(docPos));
        ViewGeometry* view = doc ? doc->GetMultiTrackView() : nullptr;
        if (view && view->GetEditMode() != 0)
            return FALSE;
    }
    return TRUE;
}

void CMainFrame::SavePanePlacements()
{
    for (int i = 0; i < kPaneKindCount; ++i) {
        const PaneKind kind = static_cast<PaneKind>(i);
        CWnd* client = HeldPane(kind);
        if (!client || !client->m_hWnd)
            continue;
        CWnd* frame = CWnd::FromHandle(::GetParent(client->m_hWnd));
        auto* miniFrame = dynamic_cast<CNyMiniFrame*>(frame);
        const PaneInfo& info = GetPaneInfo(kind);
        const BOOL rolledUp = info.rollsUp && miniFrame && miniFrame->IsRolledUp();
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        if (!::GetWindowPlacement(frame->m_hWnd, &placement))
            continue;
        // A pane hidden only because this window is minimised comes back shown.
        AdjustPanePlacement(&placement, IsShownWithOwner(frame->m_hWnd), rolledUp,
                            rolledUp ? miniFrame->GetFullHeight() : 0);
        const BOOL layout = miniFrame ? miniFrame->GetLayoutFlag() : FALSE;
        SavePanePlacement(info.valueName, placement, PaneExtraValue(kind, rolledUp, layout));
    }
}

void CMainFrame::OnClose()
{
    // With Shift held the layout is written even while busy, and the program stays.
    if (::GetKeyState(VK_SHIFT) >= 0 && !CanEndSession())
        return;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (::GetWindowPlacement(m_hWnd, &placement)) {
        if (IsZoomed())
            placement.flags |= WPF_RESTORETOMAXIMIZED;
        SaveWindowPlacement(placement);
    }
    SaveBarState("ToolBars\\State");
    SavePanePlacements();
    if (::GetKeyState(VK_SHIFT) >= 0) {
        // The list is written once the save questions are answered: a document saved under a
        // name at them opens again at the next start, and a cancelled close leaves the list.
        CWinApp* app = AfxGetApp();
        if (!app || app->m_pMainWnd != this) {
            CMDIFrameWnd::OnClose();
            return;
        }
        if (!app->SaveAllModified())
            return;
        frame_wiring::SaveLastFiles();
        app->CloseAllDocuments(FALSE);
        DestroyWindow();
    }
}

BOOL CMainFrame::OnQueryEndSession()
{
    m_endAgreed = CanEndSession() && CMDIFrameWnd::OnQueryEndSession() && CanEndSession();
    return m_endAgreed;
}

void CMainFrame::OnEndSession(BOOL ending)
{
    const BOOL agreed = m_endAgreed;
    m_endAgreed = FALSE;
    // An end the program refused (or was never asked about) is forced on it: its documents
    // are left as a killed run leaves them, so the next start brings back their unsaved work
    // and takes from the edit journals that closing them would delete.
    if (ending && agreed)
        CMDIFrameWnd::OnEndSession(ending);
}

BOOL CMainFrame::DestroyWindow()
{
    if (::IsClipboardFormatAvailable(GetCopyClipboardFormat()) && ::OpenClipboard(m_hWnd)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    for (INT_PTR i = 0; i < m_ownedObjects.GetSize(); ++i)
        delete m_ownedObjects.GetAt(i);
    m_ownedObjects.RemoveAll();
    if (m_toolBar.m_hWnd && m_toolBar.SendMessage(TB_GETDISABLEDIMAGELIST) && m_disabledImages) {
        m_toolBar.SendMessage(TB_SETDISABLEDIMAGELIST, 0, 0);
        ImageList_Destroy(m_disabledImages);
        m_disabledImages = nullptr;
    }
    if (m_toolBar.m_hWnd && m_normalImages) {
        m_toolBar.SendMessage(TB_SETIMAGELIST, 0, 0);
        ImageList_Destroy(m_normalImages);
        m_normalImages = nullptr;
    }
    return CWnd::DestroyWindow();
}

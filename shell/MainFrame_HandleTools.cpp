// The tool windows of the handle edit modes and the program's answers to the view's edit
// mode host: the application's kept menus, installed through the main frame.
#include "MainFrame.h"

#include "EditModeHost.h"
#include "HandleEditDialogs.h"
#include "MultiTrackView.h"
#include "NyApp.h"
#include "ProgramHosts.h"

#include <memory>

CWnd* CMainFrame::EnsureAuxWindow(int slot)
{
    // Slot 0 is held in m_auxWindowA and built as a FadeHandleDialog; any other slot uses
    // m_auxWindowB and a FadeToolDialog.
    CWnd*& held = slot == 0 ? m_auxWindowA : m_auxWindowB;
    // A held window is returned as it is; before this frame has a window the held value, possibly
    // null, comes back without creating anything.
    if (held || !m_hWnd)
        return held;
    std::unique_ptr<HandleToolDialog> dialog;
    if (slot == 0)
        dialog = std::make_unique<FadeHandleDialog>();
    else
        dialog = std::make_unique<FadeToolDialog>();
    // On failure the unique_ptr deletes the dialog and nothing is held, so the next call tries
    // again.
    if (!dialog->CreatePanel(this))
        return nullptr;
    // From here the frame's member holds the dialog.
    held = dialog.release();
    return held;
}

namespace {

CMainFrame* MainFrame()
{
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

class ProgramEditModeHost final : public IEditModeHost {
public:
    HMENU GetModeMenu(int mode) override
    {
        auto* app = dynamic_cast<CNyApp*>(AfxGetApp());
        return app ? app->GetKeptMenu(mode) : nullptr;
    }
    void InstallMenu(HMENU menu) override
    {
        if (CMainFrame* frame = MainFrame(); frame && frame->m_hWnd)
            frame->RefreshMenuBar(menu);
    }
    void ShowToolWindow(CNyMultiTrackView* view, int mode, bool show) override
    {
        CMainFrame* frame = MainFrame();
        // Mode 2 uses slot 0; every other mode uses slot 1.
        auto* dialog = frame ? dynamic_cast<HandleToolDialog*>(frame->EnsureAuxWindow(mode == 2 ? 0 : 1)) : nullptr;
        if (!dialog)
            return;
        // Another document that entered the same mode since has the window: it stays its.
        if (!show && dialog->GetView() && dialog->GetView() != view)
            return;
        // Showing binds the window to the view before it appears; hiding keeps the binding.
        if (show)
            dialog->SetView(view);
        dialog->ShowPanel(show);
    }
    void RefreshToolWindow(CNyMultiTrackView* view) override
    {
        CMainFrame* frame = MainFrame();
        if (!frame)
            return;
        // Both tool windows are checked, and only those bound to this view are refreshed.
        for (CWnd* window : {frame->GetAuxWindowA(), frame->GetAuxWindowB()})
            if (auto* dialog = dynamic_cast<HandleToolDialog*>(window); dialog && dialog->GetView() == view)
                dialog->Refresh();
    }
    void DetachToolWindows(CNyMultiTrackView* view) override
    {
        CMainFrame* frame = MainFrame();
        if (!frame)
            return;
        for (CWnd* window : {frame->GetAuxWindowA(), frame->GetAuxWindowB()})
            if (auto* dialog = dynamic_cast<HandleToolDialog*>(window); dialog && dialog->GetView() == view) {
                // Hidden first, then unbound, so no window stays pointed at a view that is going
                // away.
                dialog->ShowPanel(FALSE);
                dialog->SetView(nullptr);
            }
    }
};

ProgramEditModeHost g_editModeHost;

} // namespace

void InstallEditModeHost()
{
    SetEditModeHost(&g_editModeHost);
}

void RemoveEditModeHost()
{
    SetEditModeHost(nullptr);
}

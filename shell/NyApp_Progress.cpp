// The progress dialog slots: the start-up one, and one an operation opens for its owner.
#include "NyApp.h"

#include "HiddenActivationGuard.h"
#include "ProgressDlg.h"

CProgressDlg* CNyApp::GetProgressDialog()
{
    if (m_operationProgress)
        return m_operationProgress.get();
    // Made hidden at start, it cost every start its windows and an activation of the main
    // window; made here, its window is the same while the main window lives. It must not take
    // the activation from the window the user is in as it is made.
    if (!m_startupProgress && m_startupProgressDue) {
        m_startupProgress = std::make_unique<CProgressDlg>();
        if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) {
            HiddenActivationGuard guard;
            m_startupProgress->Create(CProgressDlg::IDD, m_pMainWnd);
        }
    }
    return m_startupProgress.get();
}

BOOL CNyApp::OpenProgressDialog(CWnd* owner)
{
    auto dialog = std::make_unique<CProgressDlg>();
    if (!dialog->Create(CProgressDlg::IDD, owner))
        return FALSE;
    m_operationProgress = std::move(dialog);
    return TRUE;
}

void CNyApp::CloseProgressDialog()
{
    if (m_operationProgress && m_operationProgress->m_hWnd)
        m_operationProgress->DestroyWindow();
    m_operationProgress.reset();
}

bool CNyApp::IsOperationRunning() const
{
    for (const CProgressDlg* dialog : {m_operationProgress.get(), m_startupProgress.get()})
        if (dialog && dialog->OpenCount() > 0)
            return true;
    return false;
}

/*
 * A modal dialog that edits one name: the edit box takes at most kPaneNameLimit characters, starts
 * with the stored name cut to that length and fully selected, and OK stores the box's text read
 * within the same limit.
 */
#include "NameEditDlg.h"

#include "AnsiText.h"
#include "PanesIds.h"

CNameEditDlg::CNameEditDlg(CWnd* parent) : CDialog(IDD_NAME_EDIT, parent) {}

BOOL CNameEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND edit = ::GetDlgItem(m_hWnd, IDC_NAME_EDIT_TEXT);
    ::SendMessageA(edit, EM_LIMITTEXT, kPaneNameLimit, 0);
    ::SetWindowTextA(edit, m_name.substr(0, kPaneNameLimit).c_str());
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    // FALSE because focus was already put on the edit box here; returning TRUE would let the
    // dialog move focus to its first control itself.
    return FALSE;
}

void CNameEditDlg::OnOK()
{
    m_name = WindowTextWithin(::GetDlgItem(m_hWnd, IDC_NAME_EDIT_TEXT), kPaneNameLimit);
    CDialog::OnOK();
}

/*
 * The about box fills in its product, version and writing-engine lines, then puts a scrolling
 * panel where a frame sits in the template, and the panel hosts a child dialog with the long text.
 * AboutScrollPanel owns that child dialog and scrolls it by moving it. OnSize sets the scroll
 * range to the part of the dialog that does not fit, OnVScroll moves the dialog to minus the new
 * position, and OnPaint fills the background. OnInitDialog must create the panel before the child
 * dialog, because the child takes the panel as its parent.
 */
#include "AboutDlg.h"
#include "CdWriterModule.h"

#include "AppHelpers.h"
#include "AppIds.h"

#include <cstdio>

namespace {

// Pixels moved by one click on a scroll arrow.
constexpr int kLineStep = 5;
// Text placed between the version number and the release part of the version line.
constexpr const char kVersionSuffix[] = "";
// Printed after "R", so the line ends in "R4".
constexpr int kReleaseNumber = 4;

} // namespace

BEGIN_MESSAGE_MAP(AboutScrollPanel, CWnd)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_PAINT()
END_MESSAGE_MAP()

AboutScrollPanel::AboutScrollPanel() : m_dialog(std::make_unique<CDialog>()) {}

AboutScrollPanel::~AboutScrollPanel()
{
    // The child dialog exists only when OnInitDialog found the placeholder, so it is destroyed
    // only when it has a window.
    if (m_dialog->m_hWnd)
        m_dialog->DestroyWindow();
}

int AboutScrollPanel::DialogHeight() const
{
    // Zero before the child dialog exists, which makes the scroll range zero.
    if (!m_dialog->m_hWnd)
        return 0;
    RECT r;
    ::GetWindowRect(m_dialog->m_hWnd, &r);
    return r.bottom - r.top;
}

int AboutScrollPanel::ClientHeight() const
{
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    return r.bottom - r.top;
}

void AboutScrollPanel::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // For example, a dialog 400 high in a client 250 high gives a range of 150; a dialog that fits
    // gives a negative value, which is clamped to 0.
    int range = DialogHeight() - ClientHeight();
    ::SetScrollRange(m_hWnd, SB_VERT, 0, range > 0 ? range : 0, TRUE);
}

void AboutScrollPanel::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    // A range of zero means the text fits, so every scroll request is ignored.
    if (info.nMax == 0)
        return;
    const int client = ClientHeight();
    const int dialog = DialogHeight();
    const int current = info.nPos;
    int wanted = current;
    switch (code) {
    case SB_LINEUP:
        wanted = current - kLineStep;
        break;
    case SB_LINEDOWN:
        wanted = current + kLineStep;
        break;
    case SB_PAGEUP:
        wanted = current - client;
        break;
    case SB_PAGEDOWN:
        wanted = current + client;
        break;
    case SB_THUMBTRACK:
        wanted = info.nTrackPos;
        break;
    case SB_TOP:
        wanted = 0;
        break;
    case SB_BOTTOM:
        wanted = dialog - client;
        break;
    default:
        return;
    }
    // Every request is clamped to 0..last; for example, position 148 plus a line step of 5 gives
    // 153, which is cut to a last position of 150.
    const int last = dialog - client > 0 ? dialog - client : 0;
    wanted = wanted < 0 ? 0 : wanted > last ? last : wanted;
    if (wanted != current) {
        ::SetWindowPos(m_dialog->m_hWnd, nullptr, 0, -wanted, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The text is drawn anew where it now lies: the bits the move copies can be stale.
        ::RedrawWindow(m_dialog->m_hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ::SetScrollPos(m_hWnd, SB_VERT, wanted, TRUE);
    }
    CWnd::OnVScroll(code, pos, scrollBar);
}

void AboutScrollPanel::OnPaint()
{
    // CPaintDC validates the region; the button-face fill shows only where the child dialog does
    // not cover the panel.
    CPaintDC paint(m_hWnd);
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(paint.m_hDC, &r, ::GetSysColorBrush(COLOR_BTNFACE));
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_MESSAGE(WM_SETFONT, OnSetFontMessage)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD) {}

// The font the dialog receives is passed on to the panel first, and default processing then
// applies it to the dialog itself.
LRESULT CAboutDlg::OnSetFontMessage(WPARAM font, LPARAM)
{
    m_panel.SetDialogFont(reinterpret_cast<HFONT>(font));
    return Default();
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_PRODUCT, "KorvaneSound5 Tarn");
    char version[128];
    snprintf(version, sizeof version, "Version: %s%s R%d", "5.00", kVersionSuffix, kReleaseNumber);
    SetDlgItemText(IDC_ABOUT_VERSION, version);
    SetDlgItemText(IDC_ABOUT_WRITER, GetWritingEngineVersion().c_str());

    // The panel takes the place of its frame in the template; the long text scrolls in it.
    if (HWND place = ::GetDlgItem(m_hWnd, IDC_ABOUT_PANEL)) {
        RECT r;
        ::GetWindowRect(place, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::ShowWindow(place, SW_HIDE);
        // The panel gets the placeholder's rectangle, mapped to dialog coordinates, with a sunken
        // edge and a vertical scroll bar.
        m_panel.CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), nullptr,
                         WS_CHILD | WS_VISIBLE | WS_VSCROLL, r.left, r.top, r.right - r.left, r.bottom - r.top, m_hWnd,
                         nullptr);
        // The child is placed at the panel's origin. The panel is then resized one pixel taller
        // and back again, so that OnSize runs while the child exists and sets the real scroll
        // range.
        m_panel.Dialog().Create(IDD_ABOUT_TEXT, &m_panel);
        ::SetWindowPos(m_panel.Dialog().m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        ::SetWindowPos(m_panel.m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + 1,
                       SWP_NOMOVE | SWP_NOZORDER);
        ::SetWindowPos(m_panel.m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    return TRUE;
}

// An empty version text is passed on when KgPTP.dll in the program folder has no readable version.
std::string GetWritingEngineVersion()
{
    std::string fileVersion;
    GetFileVersionText((ProgramFolder() + "KgPTP.dll").c_str(), &fileVersion);
    return WritingEngineVersionLine(fileVersion);
}

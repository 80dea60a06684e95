/*
 * Two modal dialogs for the analysis settings. The range dialog exchanges an upper and a lower
 * amplitude and refuses equal values. The FFT dialog fills its size and window lists before the
 * first exchange, clamps the overlap to the chosen size and shows the overlap as a share of it.
 * Leaving the overlap field holding a number, or picking another size, runs a save-then-load
 * exchange, so the clamp and the ratio show at once.
 */
#include "AnalysisDialogs.h"

#include "AnalysisIds.h"
#include "AnalysisText.h"
#include "HelpLauncher.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
// The list's entries in order. A selection index 0 .. 9 indexes back into this array, and loading
// selects the entry whose text equals the formatted size.
const char* const kSizes[] = {"128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536"};
// Help topics of the two dialogs, apart from the numbers of the saving topics.
constexpr DWORD kHelpTopicRange = 1000, kHelpTopicFft = 1001;

// A whole number, blanks around it allowed, as the dialog's exchange reads it.
bool IsWholeNumber(const char* text)
{
    // Leading blanks are skipped, and text that is empty or only blanks is no number. " 12 " is
    // accepted; "12a" and "1.5" are not, and a value beyond the range of long sets errno and is
    // refused.
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!*text)
        return false;
    char* end = nullptr;
    // Cleared first, because strtol sets errno on a range error but never clears it.
    errno = 0;
    std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    return errno == 0 && end && !*end;
}
} // namespace

BEGIN_MESSAGE_MAP(CAnalysisRangeDialog, CDialog)
    ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

CAnalysisRangeDialog::CAnalysisRangeDialog(CWnd* parent) : CDialog(IDD_ANALYSIS_RANGE, parent) {}

// Upper is kept in -299 .. 100 and lower in -300 .. 99. On saving, Fail with the loaded message
// keeps the dialog open when the two are equal.
void CAnalysisRangeDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_ANALYSIS_MAX, m_upper);
    DDV_MinMaxInt(dx, m_upper, -299, 100);
    DDX_Text(dx, IDC_ANALYSIS_MIN, m_lower);
    DDV_MinMaxInt(dx, m_lower, -300, 99);
    if (dx->m_bSaveAndValidate && m_upper == m_lower) {
        CString text;
        text.LoadString(IDS_SAME_AMPLITUDES);
        dx->Fail(text);
    }
}

void CAnalysisRangeDialog::OnHelp()
{
    HelpLauncher().ShowTopic(kHelpTopicRange, reinterpret_cast<DWORD_PTR>(m_hWnd));
}

BEGIN_MESSAGE_MAP(CAnalysisFftDialog, CDialog)
    ON_EN_KILLFOCUS(IDC_ANALYSIS_OVERLAP, OnOverlapKillFocus)
    ON_CBN_SELCHANGE(IDC_ANALYSIS_FFT_SIZE, OnSizeChange)
    ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

CAnalysisFftDialog::CAnalysisFftDialog(CWnd* parent) : CDialog(IDD_ANALYSIS_FFT, parent) {}

// The lists are filled before the base OnInitDialog, whose first exchange selects the size by its
// text and the window by its index. Window names are added in type order 0 .. 5, so the list index
// is the type.
BOOL CAnalysisFftDialog::OnInitDialog()
{
    for (const char* size : kSizes)
        SendDlgItemMessage(IDC_ANALYSIS_FFT_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    for (int type = 0; type < 6; ++type)
        SendDlgItemMessage(IDC_ANALYSIS_WINDOW, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WindowName(type)));
    return CDialog::OnInitDialog();
}

void CAnalysisFftDialog::DoDataExchange(CDataExchange* dx)
{
    // The size list is exchanged by hand. On saving, no selection (CB_ERR) leaves m_fftSize as it
    // was. On loading, a size not in the list finds CB_ERR, which clears the selection.
    HWND sizes = ::GetDlgItem(m_hWnd, IDC_ANALYSIS_FFT_SIZE);
    if (dx->m_bSaveAndValidate) {
        const int chosen = int(::SendMessageA(sizes, CB_GETCURSEL, 0, 0));
        if (chosen >= 0 && chosen < 10)
            m_fftSize = std::atoi(kSizes[chosen]);
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_fftSize);
        ::SendMessageA(sizes, CB_SETCURSEL,
                       WPARAM(::SendMessageA(sizes, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text))), 0);
    }
    // The clamp below uses the size just read. With size 1024, an overlap of 2000 becomes 1023 and
    // -5 becomes 0.
    DDX_Text(dx, IDC_ANALYSIS_OVERLAP, m_overlap);
    // The analyser takes 0 .. size - 1; OK pressed with the focus still in the edit clamps too.
    if (dx->m_bSaveAndValidate && m_fftSize > 0)
        m_overlap = m_overlap < 0 ? 0 : m_overlap >= m_fftSize ? m_fftSize - 1 : m_overlap;
    DDX_CBIndex(dx, IDC_ANALYSIS_WINDOW, m_window);
    DDX_Check(dx, IDC_ANALYSIS_AUTO_REFRESH, m_autoRefresh);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ANALYSIS_AUTO_REFRESH), m_fftSize <= 1024);
    char ratio[64];
    // For example, overlap 256 of size 1024 shows "/1024 (25.000%)". A size of 0 shows 0 rather
    // than dividing by it.
    std::snprintf(ratio, sizeof ratio, "/%d (%6.3lf%%)", m_fftSize, m_fftSize ? m_overlap * 100.0 / m_fftSize : 0.0);
    SetDlgItemText(IDC_ANALYSIS_OVERLAP_RATIO, ratio);
}

// Writes back only when reading succeeded, so the clamped overlap, the auto-refresh state and the
// ratio appear. A refused value is left in the field as typed.
void CAnalysisFftDialog::LimitOverlap()
{
    if (UpdateData(TRUE))
        UpdateData(FALSE);
}

void CAnalysisFftDialog::OnOverlapKillFocus()
{
    // Text that is no number waits for OK: refused here, its message took the focus back from
    // Cancel, and the dialog could not be left.
    CString text;
    GetDlgItemText(IDC_ANALYSIS_OVERLAP, text);
    if (IsWholeNumber(text))
        LimitOverlap();
}

void CAnalysisFftDialog::OnSizeChange()
{
    // Re-clamps the overlap against the new size and refreshes the ratio and the auto-refresh
    // state.
    LimitOverlap();
}

void CAnalysisFftDialog::OnHelp()
{
    // The dialog's own window is passed as the owner of the help topic.
    HelpLauncher().ShowTopic(kHelpTopicFft, reinterpret_cast<DWORD_PTR>(m_hWnd));
}

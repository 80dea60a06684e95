/*
 * Runs the analysis-parameters dialog. The size and window lists are filled from fixed tables, and
 * the overlap edit is exchanged through DDX. Each size or overlap change re-reads the overlap,
 * clamps it to 0 through size − 1 and refreshes the percentage readout. m_writing brackets every
 * text the dialog writes into the overlap edit itself, so the EN_CHANGE it causes is ignored
 * instead of re-entering the clamp. OK validates the overlap through UpdateData, then copies the
 * chosen size and window index into the public fields the caller reads.
 */
#include "FftParametersDialog.h"

#include "AmplitudeRangeDialog.h"
#include "FftEqIds.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr DWORD kTopicParameters = 412;
const char* const kSizes[] = {"128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536"};
const char* const kWindows[] = {"Hanning", "Hamming", "Blackman", "Bartlett", "Rectangular", "Blackman-Harris"};

// The whole text of an edit as an integer; false for any other text (the user is still typing).
bool ReadInteger(HWND edit, int* value)
{
    char text[32] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != 0)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

} // namespace

BEGIN_MESSAGE_MAP(CFftParametersDialog, CDialog)
    ON_BN_CLICKED(IDC_FFT_DIALOG_HELP, OnHelp)
    ON_CBN_SELCHANGE(IDC_FFT_SIZE, OnSizeChange)
    ON_EN_CHANGE(IDC_FFT_OVERLAP, OnOverlapChange)
END_MESSAGE_MAP()

CFftParametersDialog::CFftParametersDialog(CWnd* parent) : CDialog(IDD_FFT_PARAMETERS, parent) {}

// A size of 0 shows 0% instead of dividing by zero; size 2048 with overlap 512 gives "/2048
// (25.000%)".
std::string CFftParametersDialog::OverlapReadout(int size, int overlapFrames)
{
    char text[64];
    std::snprintf(text, sizeof text, "/%d (%.3lf%%)", size,
                  size ? static_cast<double>(overlapFrames) / size * 100.0 : 0.0);
    return text;
}

void CFftParametersDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_FFT_WINDOW, windowList);
    DDX_Control(dx, IDC_FFT_SIZE, sizeList);
    DDX_Text(dx, IDC_FFT_OVERLAP, overlap);
}

BOOL CFftParametersDialog::OnInitDialog()
{
    m_writing = true; // the first exchange writes the overlap
    CDialog::OnInitDialog();
    for (const char* size : kSizes)
        sizeList.AddString(size);
    for (const char* window : kWindows)
        windowList.AddString(window);
    // A size of 0, or one not in the table, leaves the list without a selection; TakeChosenSize
    // then keeps fftSize as the caller set it.
    if (fftSize != 0)
        for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
            if (std::atoi(kSizes[i]) == fftSize) {
                sizeList.SetCurSel(i);
                break;
            }
    m_writing = false;
    ShowReadout();
    windowList.SetCurSel(windowType);
    return TRUE;
}

bool CFftParametersDialog::TakeChosenSize()
{
    const int chosen = sizeList.GetCurSel();
    if (chosen < 0)
        return false;
    fftSize = std::atoi(kSizes[chosen]);
    return true;
}

void CFftParametersDialog::LimitOverlap()
{
    if (overlap >= 0 && overlap < fftSize)
        return;
    // Size 1024 with a typed 1500 becomes 1023, and −5 becomes 0; the write is inside m_writing so
    // its EN_CHANGE is ignored.
    overlap = overlap < 0 ? 0 : fftSize - 1;
    m_writing = true;
    SetDlgItemInt(IDC_FFT_OVERLAP, static_cast<UINT>(overlap), TRUE);
    m_writing = false;
}

void CFftParametersDialog::ShowReadout()
{
    SetDlgItemText(IDC_FFT_OVERLAP_RATIO, OverlapReadout(fftSize, overlap).c_str());
}

void CFftParametersDialog::OnSizeChange()
{
    // The edit is read first so the clamp works on what is typed now; text that is not a whole
    // number keeps the last value.
    ReadInteger(::GetDlgItem(m_hWnd, IDC_FFT_OVERLAP), &overlap);
    if (TakeChosenSize())
        LimitOverlap();
    ShowReadout();
}

// While the overlap is typed, text that is not (yet) a number changes nothing; OK tells.
void CFftParametersDialog::OnOverlapChange()
{
    if (m_writing || !ReadInteger(::GetDlgItem(m_hWnd, IDC_FFT_OVERLAP), &overlap))
        return;
    // With no size chosen, fftSize stays as given, so the clamp uses the caller's size.
    TakeChosenSize();
    LimitOverlap();
    ShowReadout();
}

void CFftParametersDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    TakeChosenSize();
    const int chosen = windowList.GetCurSel();
    if (chosen >= 0) {
        CString text;
        // The index is found by matching the item's text against kWindows, not by its position;
        // text matching no entry keeps windowType.
        windowList.GetLBText(chosen, text);
        for (int i = 0; i < static_cast<int>(std::size(kWindows)); ++i)
            if (text == kWindows[i])
                windowType = i;
    }
    EndDialog(IDOK);
}

void CFftParametersDialog::OnHelp()
{
    ShowFftEqHelp(kTopicParameters, m_hWnd);
}

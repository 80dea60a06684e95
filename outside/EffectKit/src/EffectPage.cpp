/*
 * Shows one page of an effect's parameters as rows: a label, then either a drop-down list of
 * choices or a skinned slider with an edit box and unit. Init picks the page's visible parameters
 * with their defaults, OnConnect takes the object's IEffectParameters and reads its values, and
 * OnActivate builds the controls and reads again. Slider moves, typing and list choices are
 * clamped to the range the filter reports and mark the page dirty. OnApplyChanges writes every row
 * and reads back what the filter kept. ShowRow repaints a row only when its value or range differs
 * from what was last shown.
 */
#include "EffectPage.h"

#include "EffectPageIds.h"
#include "NumberText.h"
#include "PageSkin.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace fxkit {

namespace {

// Row geometry in dialog units. The unit column holds the longest unit ("semitones") whole.
constexpr int kRowTop = 6, kRowHeight = 16;
constexpr int kLabelX = 6, kLabelW = 72;
constexpr int kSliderX = 80, kSliderW = 116;
constexpr int kEditX = 200, kEditW = 38;
constexpr int kUnitX = 241, kUnitW = 42;

// Maps a rectangle given as origin and size in dialog units to pixels of this dialog's font; for
// example kEditX 200 and kEditW 38 give right 238 before mapping.
RECT Dlu(HWND dialog, int x, int y, int w, int h)
{
    RECT r{x, y, x + w, y + h};
    MapDialogRect(dialog, &r);
    return r;
}

// The dialog's font is passed on so the created controls match the template's.
HWND MakeControl(HWND dialog, const wchar_t* cls, const wchar_t* text, DWORD style, const RECT& r, int id,
                 DWORD exStyle = 0)
{
    HWND w = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, dialog, reinterpret_cast<HMENU>(INT_PTR(id)), ModuleInstance(), nullptr);
    SendMessageW(w, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    return w;
}

} // namespace

// At most 63 characters are read, and any character above 127 becomes '?', so the parser sees only
// ASCII; the result is what ParseWholeNumber reports.
bool ReadTypedNumber(HWND edit, double* value)
{
    wchar_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    char narrow[64] = {};
    for (int i = 0; i < 63 && text[i]; ++i)
        narrow[i] = text[i] < 128 ? char(text[i]) : '?';
    return ParseWholeNumber(narrow, *value);
}

// Hidden parameters get no row, so rows and their control ids count visible lines, not parameter
// indexes.
void EffectPage::Init(const EffectInfo& desc, int pageIndex)
{
    m_info = &desc;
    m_page = &desc.pages[pageIndex];
    Setup(ModuleInstance(), IDD_EFFECT_PAGE, m_page->title);
    // A topic of the program's help: the page of effects.
    SetHelp(L"400", 0);
    for (int i = 0; i < m_page->paramCount; ++i) {
        const int param = m_page->firstParam + i;
        if (desc.params[param].hidden)
            continue;
        Row row;
        row.param = param;
        row.value = desc.params[param].defaultValue;
        m_rows.push_back(std::move(row));
    }
}

EffectPage::~EffectPage()
{
    // Close the dialog while this class can still answer its WM_DESTROY.
    if (Window())
        Deactivate();
}

HRESULT EffectPage::OnConnect(IUnknown* object)
{
    if (!object)
        return E_POINTER;
    ComRef<IEffectParameters> params = QueryCom<IEffectParameters>(object);
    if (!params)
        return E_NOINTERFACE;
    m_params = std::move(params);
    ReadFilter();
    return S_OK;
}

void EffectPage::OnDisconnect()
{
    m_params.Reset();
}

// Starts from the table's limits; once a filter is connected, its answer (which may follow other
// values or the rate) is asked for.
void EffectPage::Range(const Row& row, double& minimum, double& maximum) const
{
    const ParamInfo& p = m_info->params[row.param];
    minimum = p.minimum;
    maximum = p.maximum;
    if (m_params)
        m_params->GetParameterRange(row.param, &minimum, &maximum);
}

double EffectPage::ValueToSlider(const Row& row, double value) const
{
    // Log-scaled values move the slider in decades: 1000 sits at 3 and 0.01 at -2; zero or less is
    // held at 1e-9 (position -9) because log10 needs a positive argument.
    return m_info->params[row.param].logScale ? std::log10(std::max(value, 1e-9)) : value;
}

double EffectPage::SliderToValue(const Row& row, double position) const
{
    return m_info->params[row.param].logScale ? std::pow(10.0, position) : position;
}

void EffectPage::ReadFilter()
{
    for (Row& row : m_rows) {
        if (m_params)
            m_params->GetParameter(row.param, &row.value);
        ShowRow(row);
    }
}

// Lists keep the table's range. held records the value last shown, which typing falls back to.
// shown stays false until a slider or list exists, so before BuildRows a call only records values.
void EffectPage::ShowRow(Row& row)
{
    const ParamInfo& p = m_info->params[row.param];
    double lo = p.minimum, hi = p.maximum;
    if (!row.list)
        Range(row, lo, hi);
    // Skipping an unchanged row keeps the edit's text and caret from being rewritten.
    if (row.shown && row.shownValue == row.value && row.shownMin == lo && row.shownMax == hi)
        return;
    row.held = row.value;
    row.shown = row.slider || row.list;
    row.shownValue = row.value;
    row.shownMin = lo;
    row.shownMax = hi;
    if (row.list) {
        // The selection is the rounded value: 2.0 selects the third choice.
        SendMessageW(row.list, CB_SETCURSEL, WPARAM(std::lround(row.value)), 0);
        return;
    }
    if (row.skin) {
        row.skin->SetRange(ValueToSlider(row, lo), ValueToSlider(row, hi));
        row.skin->SetValue(ValueToSlider(row, row.value));
    }
    if (row.edit) {
        wchar_t text[64];
        std::swprintf(text, 64, L"%.*f", p.decimals, row.value);
        m_showing = true; // our own text is no typing
        SetWindowTextW(row.edit, text);
        m_showing = false;
    }
}

// Row n sits at y = 6 + 16 n dialog units; the third row starts at 38. The list's 90-unit height
// is its dropped-down size.
void EffectPage::BuildRows()
{
    HWND dialog = Window();
    int line = 0;
    for (Row& row : m_rows) {
        const ParamInfo& p = m_info->params[row.param];
        const int y = kRowTop + line * kRowHeight;
        MakeControl(dialog, L"STATIC", p.label, SS_LEFT, Dlu(dialog, kLabelX, y + 2, kLabelW, 10), IDC_FX_LABEL + line);
        if (p.choices) {
            row.list = MakeControl(dialog, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                                   Dlu(dialog, kSliderX, y, kSliderW, 90), IDC_FX_LIST + line);
            for (int k = 0; p.choices[k]; ++k)
                SendMessageW(row.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.choices[k]));
        } else {
            row.slider = MakeControl(dialog, L"STATIC", L"", SS_NOTIFY | WS_TABSTOP,
                                     Dlu(dialog, kSliderX, y, kSliderW, 14), IDC_FX_SLIDER + line);
            auto skin = std::make_unique<geq::SkinSlider>(ModuleInstance());
            // If the skin cannot attach, the row has no skin, and ShowRow and WM_HSCROLL skip the
            // slider.
            if (skin->Attach(row.slider)) {
                skin->SetVertical(false);
                skin->SetStyle(geq::SkinSlider::kStyleNoSnap);
                skin->SetDefault(ValueToSlider(row, p.defaultValue));
                // A log slider steps 0.01 decade; otherwise one unit of the last shown decimal, so
                // 2 decimals give 0.01.
                skin->SetStep(p.logScale ? 0.01 : std::pow(10.0, -p.decimals));
                row.skin = std::move(skin);
            }
            row.edit = MakeControl(dialog, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP,
                                   Dlu(dialog, kEditX, y, kEditW, 12), IDC_FX_EDIT + line, WS_EX_CLIENTEDGE);
            row.unit = MakeControl(dialog, L"STATIC", p.unit, SS_LEFT, Dlu(dialog, kUnitX, y + 2, kUnitW, 10),
                                   IDC_FX_UNIT + line);
        }
        ++line;
    }
}

// Rows are built after the skin handles WM_INITDIALOG, then ReadFilter fills them; shown is still
// false, so every row is drawn.
void EffectPage::OnActivate()
{
    geq::PageSkinProc(Window(), WM_INITDIALOG, 0, 0);
    BuildRows();
    ReadFilter();
}

// Any new value is clamped to the present range, displayed and marks the page dirty.
void EffectPage::Change(Row& row, double value)
{
    double lo, hi;
    Range(row, lo, hi);
    row.value = ClampParam(m_info->params[row.param], value, lo, hi);
    ShowRow(row);
    SetDirty(true);
}

// Reading each value back right after setting it gives the filter's own clamped value.
HRESULT EffectPage::OnApplyChanges()
{
    if (!m_params)
        return E_UNEXPECTED;
    for (Row& row : m_rows) {
        m_params->SetParameter(row.param, row.value);
        m_params->GetParameter(row.param, &row.value);
    }
    // Limits may follow other values (a depth, the rate): show what the filter holds.
    ReadFilter();
    return S_OK;
}

INT_PTR EffectPage::OnReceiveMessage(UINT msg, WPARAM wp, LPARAM lp)
{
    // The skin procedure sees every message first; a nonzero answer ends the handling here.
    const INT_PTR skin = geq::PageSkinProc(Window(), msg, wp, lp);
    if (skin)
        return skin;
    switch (msg) {
    case WM_HSCROLL:
        for (Row& row : m_rows)
            if (row.skin && row.slider == reinterpret_cast<HWND>(lp)) {
                Change(row, SliderToValue(row, row.skin->GetValue()));
                return 1;
            }
        return 0;
    case WM_COMMAND: {
        const HWND control = reinterpret_cast<HWND>(lp);
        const int code = HIWORD(wp);
        for (Row& row : m_rows) {
            if (row.edit == control && code == EN_CHANGE && !m_showing) {
                // Typing reaches the filter at once (Enter may run the effect before the edit
                // loses the focus); the text is tidied when it does.
                // Text that is no number yet ("3," on the way to "3,5", which is none either)
                // gives back the value shown before the typing, not the one of its start.
                double v = row.held;
                const bool number = ReadTypedNumber(row.edit, &v);
                // Text that is no number while the value already equals held changes nothing: held
                // 3 and text "3," leave the value 3 and the page clean.
                if (number || row.value != row.held) {
                    double lo, hi;
                    Range(row, lo, hi);
                    row.value = number ? ClampParam(m_info->params[row.param], v, lo, hi) : row.held;
                    if (row.skin)
                        row.skin->SetValue(ValueToSlider(row, row.value));
                    // The edit keeps the user's text (and caret) while the filter takes the value.
                    row.shown = true;
                    row.shownValue = row.value;
                    row.shownMin = lo;
                    row.shownMax = hi;
                    SetDirty(true);
                }
                return 1;
            }
            if (row.edit == control && code == EN_KILLFOCUS) {
                double v = 0;
                row.shown = false; // the text is the user's: show the value again
                if (ReadTypedNumber(row.edit, &v))
                    Change(row, v);
                else
                    ShowRow(row); // not a number: the value shown before the typing stays
                return 1;
            }
            if (row.list == control && code == CBN_SELCHANGE) {
                const LRESULT sel = SendMessageW(row.list, CB_GETCURSEL, 0, 0);
                if (sel >= 0)
                    Change(row, double(sel));
                return 1;
            }
        }
        return 0;
    }
    // Handles and skins are dropped with the windows, so a later activation builds new controls
    // and ShowRow draws them instead of using destroyed ones.
    case WM_DESTROY:
        for (Row& row : m_rows) {
            row.shown = false;
            row.skin.reset();
            row.slider = row.edit = row.list = row.unit = nullptr;
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace fxkit

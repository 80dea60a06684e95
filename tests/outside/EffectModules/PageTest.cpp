// Each page of each module, in a plain parent window with a site that applies the page as the
// program's effect dialog does: a change in any control reaches the filter through the site.
#include "EffectModuleKit.h"

#include "ComObject.h"
#include "IEffectParameters.h"
#include "IEffectPresets.h"

#include <ocidl.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

using namespace fxtest;

namespace {

class EffectPages : public testing::TestWithParam<ModuleRow> {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, nullptr, nullptr,
                                 nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        CoUninitialize();
    }
    const ModuleRow& Row() const { return GetParam(); }
    // The page on a site of its own that applies it, connected to the filter and shown in the
    // parent; its dialog, or null when a step fails.
    HWND ShowOnSite(IPropertyPage* page, IUnknown* filter, ComRef<ApplyingSite>& site, RECT r = {0, 0, 600, 300})
    {
        site = ComRef<ApplyingSite>(ApplyingSite::Create<ApplyingSite>());
        site->page = page;
        if (page->SetPageSite(site.Get()) != S_OK || page->SetObjects(1, &filter) != S_OK ||
            page->Activate(parent, &r, TRUE) != S_OK)
            return nullptr;
        page->Show(SW_SHOW);
        return GetWindow(parent, GW_CHILD);
    }
    // The filter's first page shown as above; its dialog, or null when a step fails.
    HWND ShowFirstPage(IUnknown* filter, ComRef<IPropertyPage>& page, ComRef<ApplyingSite>& site)
    {
        auto specify = Query<ISpecifyPropertyPages>(filter);
        CAUUID list{};
        if (!specify || specify->GetPages(&list) != S_OK || list.cElems == 0)
            return nullptr;
        page = Create<IPropertyPage>(Row(), list.pElems[0]);
        CoTaskMemFree(list.pElems);
        return page ? ShowOnSite(page.Get(), filter, site) : nullptr;
    }
    static void ClosePage(IPropertyPage* page)
    {
        page->Deactivate();
        page->SetObjects(0, nullptr);
        page->SetPageSite(nullptr);
    }
    HWND parent = nullptr;
};

constexpr int kLabel = 2000, kSlider = 2100, kEdit = 2200, kUnit = 2300, kList = 2400;

// While it lives, every dialog template of the module sets its font as a screen of these dots
// per inch would make it at 96: 8 points at 120 are 10 points at 96, at 144 they are 12. The
// pages are made from the templates in the loaded module, so they grow with their text as on
// such a screen.
class LargerText {
public:
    LargerText(HMODULE module, int dpi) : m_dpi(dpi)
    {
        EnumResourceNamesW(module, MAKEINTRESOURCEW(5), Grow, reinterpret_cast<LONG_PTR>(this));
    }
    ~LargerText()
    {
        for (auto& [at, points] : m_changed)
            Write(at, points);
    }

private:
    // Past a zero-terminated string of the template.
    static WORD* SkipString(WORD* at)
    {
        while (*at)
            ++at;
        return at + 1;
    }
    static BOOL CALLBACK Grow(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR self)
    {
        auto* me = reinterpret_cast<LargerText*>(self);
        auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(module, FindResourceW(module, name, type))));
        const bool extended = reinterpret_cast<WORD*>(bytes)[1] == 0xFFFF;
        const DWORD style = *reinterpret_cast<DWORD*>(bytes + (extended ? 12 : 0));
        if (!(style & DS_SETFONT))
            return TRUE;
        auto* at = reinterpret_cast<WORD*>(bytes + (extended ? 26 : 18));
        for (int entry = 0; entry < 2; ++entry) // menu and class: an ordinal or a string
            at = *at == 0xFFFF ? at + 2 : SkipString(at);
        at = SkipString(at); // caption
        me->m_changed.emplace_back(at, *at);
        Write(at, static_cast<WORD>(MulDiv(*at, me->m_dpi, 96)));
        return TRUE;
    }
    static void Write(WORD* at, WORD value)
    {
        DWORD old = 0;
        VirtualProtect(at, sizeof *at, PAGE_READWRITE, &old);
        *at = value;
        VirtualProtect(at, sizeof *at, old, &old);
    }
    int m_dpi;
    std::vector<std::pair<WORD*, WORD>> m_changed;
};

// The slider posts its notifications.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

TEST_P(EffectPages, EveryControlChangesTheFilterThroughTheSite)
{
    auto filter = CreateFilter(Row());
    auto params = Query<IEffectParameters>(filter.Get());
    auto specify = Query<ISpecifyPropertyPages>(filter.Get());
    CAUUID list{};
    ASSERT_EQ(specify->GetPages(&list), S_OK);
    int controls = 0;
    for (ULONG p = 0; p < list.cElems; ++p) {
        auto page = Create<IPropertyPage>(Row(), list.pElems[p]);
        ASSERT_TRUE(page);
        ComRef<ApplyingSite> site;
        HWND dialog = ShowOnSite(page.Get(), filter.Get(), site);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(site->changes, 0) << "filling the page is no change";
        for (int line = 0; line < 16; ++line) {
            HWND edit = GetDlgItem(dialog, kEdit + line);
            HWND choice = GetDlgItem(dialog, kList + line);
            if (!edit && !choice)
                continue;
            ++controls;
            const auto before = ValuesOf(filter.Get());
            const int changesBefore = site->changes;
            if (HWND slider = GetDlgItem(dialog, kSlider + line)) {
                // Arrow keys move the skinned slider a step at a time.
                for (int k = 0; k < 3; ++k)
                    SendMessageW(slider, WM_KEYDOWN, VK_RIGHT, 0);
                Pump();
                if (ValuesOf(filter.Get()) == before)
                    for (int k = 0; k < 6; ++k)
                        SendMessageW(slider, WM_KEYDOWN, VK_LEFT, 0);
                Pump();
                EXPECT_NE(ValuesOf(filter.Get()), before) << "slider, page " << p << " line " << line;
            }
            if (edit) {
                const auto beforeTyping = ValuesOf(filter.Get());
                // A number typed reaches the filter before the edit loses the focus (Enter may run
                // the effect first). Past one end of its range the value is clamped there; a value
                // at that end already goes to the other.
                SetWindowTextW(edit, L"-1e9");
                if (ValuesOf(filter.Get()) == beforeTyping)
                    SetWindowTextW(edit, L"1e9");
                EXPECT_NE(ValuesOf(filter.Get()), beforeTyping) << "typed, page " << p << " line " << line;
                wchar_t typed[64] = {};
                GetWindowTextW(edit, typed, 64);
                EXPECT_NE(std::wstring(typed).find(L"e9"), std::wstring::npos) << "the text typed stays while typing";
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kEdit + line, EN_KILLFOCUS), LPARAM(edit));
                wchar_t text[64] = {};
                GetWindowTextW(edit, text, 64);
                EXPECT_EQ(std::wstring(text).find(L"e9"), std::wstring::npos) << "the clamped value is shown";
            } else {
                const LRESULT count = SendMessageW(choice, CB_GETCOUNT, 0, 0);
                const LRESULT sel = SendMessageW(choice, CB_GETCURSEL, 0, 0);
                SendMessageW(choice, CB_SETCURSEL, WPARAM((sel + 1) % count), 0);
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kList + line, CBN_SELCHANGE), LPARAM(choice));
                EXPECT_NE(ValuesOf(filter.Get()), before) << "list, page " << p << " line " << line;
            }
            EXPECT_GT(site->changes, changesBefore) << "page " << p << " line " << line;
        }
        ClosePage(page.Get());
    }
    CoTaskMemFree(list.pElems);
    EXPECT_GT(controls, 0);
}

// Text read as a number that is none ("nan" parses as one) is no value yet, as any other text
// the user is still typing: the filter keeps its value, and leaving the edit shows it again.
TEST_P(EffectPages, TypedTextThatIsNoNumberLeavesTheValueAsItWas)
{
    auto filter = CreateFilter(Row());
    ComRef<IPropertyPage> page;
    ComRef<ApplyingSite> site;
    HWND dialog = ShowFirstPage(filter.Get(), page, site);
    ASSERT_NE(dialog, nullptr);
    int edits = 0;
    for (int line = 0; line < 16; ++line) {
        HWND edit = GetDlgItem(dialog, kEdit + line);
        if (!edit)
            continue;
        ++edits;
        // Away from its default, which is what "nan" became.
        SetFocus(edit);
        const auto atDefault = ValuesOf(filter.Get());
        SetWindowTextW(edit, L"-1e9");
        if (ValuesOf(filter.Get()) == atDefault)
            SetWindowTextW(edit, L"1e9");
        SetFocus(parent);
        const auto before = ValuesOf(filter.Get());
        ASSERT_NE(before, atDefault) << "line " << line;
        wchar_t shown[64] = {};
        GetWindowTextW(edit, shown, 64);
        for (const wchar_t* typed : {L"abc", L"nan", L"-nan", L"NAN", L"nan(1)"}) {
            SetFocus(edit);
            SetWindowTextW(edit, typed);
            EXPECT_EQ(ValuesOf(filter.Get()), before) << "line " << line << " while typing " << typed;
            SetFocus(parent);
            EXPECT_EQ(ValuesOf(filter.Get()), before) << "line " << line << " after " << typed;
            wchar_t text[64] = {};
            GetWindowTextW(edit, text, 64);
            EXPECT_EQ(std::wstring(text), std::wstring(shown)) << "line " << line << " after " << typed;
        }
    }
    ClosePage(page.Get());
    if (Row().params > 0 && edits == 0)
        GTEST_SKIP() << "no edit on the first page";
}

// A number typed key by key with a decimal comma (German or French settings), or with a word
// after it, is none: its leading digit, which the filter took while it was the whole text, is
// given back while typing on and after leaving the edit, where the value shown before stays.
TEST_P(EffectPages, ANumberTypedWithACommaOrAWordAfterItIsRefusedNotCut)
{
    auto filter = CreateFilter(Row());
    ComRef<IPropertyPage> page;
    ComRef<ApplyingSite> site;
    HWND dialog = ShowFirstPage(filter.Get(), page, site);
    ASSERT_NE(dialog, nullptr);
    int refused = 0;
    for (int line = 0; line < 16; ++line) {
        HWND edit = GetDlgItem(dialog, kEdit + line);
        if (!edit)
            continue;
        for (const wchar_t* typed : {L"1,5", L"2x", L"0,5"}) {
            // From one end of the range, where no leading digit is clamped to.
            SetFocus(edit);
            const auto atStart = ValuesOf(filter.Get());
            SetWindowTextW(edit, L"-1e9");
            if (ValuesOf(filter.Get()) == atStart)
                SetWindowTextW(edit, L"1e9");
            SetFocus(parent);
            const auto before = ValuesOf(filter.Get());
            wchar_t shown[64] = {};
            GetWindowTextW(edit, shown, 64);
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, 0, -1);
            bool leadingTaken = false;
            for (const wchar_t* c = typed; *c; ++c) {
                SendMessageW(edit, WM_CHAR, WPARAM(*c), 1);
                leadingTaken = leadingTaken || ValuesOf(filter.Get()) != before;
            }
            EXPECT_EQ(ValuesOf(filter.Get()), before) << "line " << line << " typing " << typed;
            SetFocus(parent);
            EXPECT_EQ(ValuesOf(filter.Get()), before) << "line " << line << " after " << typed;
            wchar_t text[64] = {};
            GetWindowTextW(edit, text, 64);
            EXPECT_EQ(std::wstring(text), std::wstring(shown)) << "line " << line << " after " << typed;
            refused += leadingTaken;
        }
    }
    ClosePage(page.Get());
    if (Row().params > 0 && refused == 0)
        GTEST_SKIP() << "no edit on the first page takes a leading digit";
}

TEST_P(EffectPages, PagesShowWhatTheFilterHoldsAfterSetObjects)
{
    auto filter = CreateFilter(Row());
    ApplySettings(filter.Get(), Row());
    auto specify = Query<ISpecifyPropertyPages>(filter.Get());
    CAUUID list{};
    ASSERT_EQ(specify->GetPages(&list), S_OK);
    auto page = Create<IPropertyPage>(Row(), list.pElems[0]);
    CoTaskMemFree(list.pElems);
    IUnknown* object = filter.Get();
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    RECT r{0, 0, 600, 300};
    ASSERT_EQ(page->Activate(parent, &r, TRUE), S_OK);
    HWND dialog = GetWindow(parent, GW_CHILD);
    // A preset changes the filter behind the page; SetObjects again shows it.
    auto presets = Query<IEffectPresets>(filter.Get());
    int count = 0;
    if (presets) // a renderer's page has none
        presets->GetPresetCount(&count);
    if (count > 0)
        presets->SelectPreset(0);
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    auto params = Query<IEffectParameters>(filter.Get());
    for (int line = 0; line < 16; ++line) {
        HWND edit = GetDlgItem(dialog, kEdit + line);
        if (!edit)
            continue;
        wchar_t text[64] = {};
        GetWindowTextW(edit, text, 64);
        const double shown = _wtof(text);
        bool matches = false;
        const auto values = ValuesOf(filter.Get());
        for (double v : values)
            matches = matches || std::fabs(v - shown) < 0.051 * std::max(1.0, std::fabs(v));
        EXPECT_TRUE(matches) << "line " << line << " shows " << shown;
    }
    page->Deactivate();
}

// Each label and unit shows whole inside its page, also with Windows' larger text sizes.
TEST_P(EffectPages, LabelsAndUnitsShowWholeWithLargerText)
{
    auto filter = CreateFilter(Row());
    HMODULE module = GetModuleHandleA(Row().dll);
    ASSERT_NE(module, nullptr);
    auto specify = Query<ISpecifyPropertyPages>(filter.Get());
    CAUUID list{};
    ASSERT_EQ(specify->GetPages(&list), S_OK);
    std::string report;
    for (int dpi : {96, 120, 144}) {
        LargerText larger(module, dpi);
        for (ULONG p = 0; p < list.cElems; ++p) {
            auto page = Create<IPropertyPage>(Row(), list.pElems[p]);
            ASSERT_TRUE(page);
            // The page at its own size, as the effect dialog's page area is made from it.
            PROPPAGEINFO info{};
            ASSERT_EQ(page->GetPageInfo(&info), S_OK);
            CoTaskMemFree(info.pszTitle);
            CoTaskMemFree(info.pszHelpFile);
            CoTaskMemFree(info.pszDocString);
            ComRef<ApplyingSite> site;
            HWND dialog = ShowOnSite(page.Get(), filter.Get(), site, {0, 0, info.size.cx, info.size.cy});
            ASSERT_NE(dialog, nullptr);
            RECT pageRect{};
            GetClientRect(dialog, &pageRect);
            for (int line = 0; line < 16; ++line)
                for (int id : {kLabel + line, kUnit + line}) {
                    HWND control = GetDlgItem(dialog, id);
                    wchar_t text[128] = {};
                    if (!control || GetWindowTextW(control, text, 128) == 0)
                        continue;
                    RECT r{};
                    GetWindowRect(control, &r);
                    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
                    HDC dc = GetDC(control);
                    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
                    RECT need{0, 0, 10000, 0};
                    DrawTextW(dc, text, -1, &need, DT_CALCRECT | DT_SINGLELINE);
                    SelectObject(dc, old);
                    ReleaseDC(control, dc);
                    const long have = std::min(r.right, pageRect.right) - r.left;
                    if (need.right > have)
                        report += std::to_string(dpi) + " dpi, page " + std::to_string(p) + ": \"" +
                                  std::string(text, text + wcslen(text)) + "\" needs " + std::to_string(need.right) +
                                  " px, has " + std::to_string(have) + "\n";
                }
            page->Deactivate();
            page->SetObjects(0, nullptr);
            page->SetPageSite(nullptr);
        }
    }
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Modules, EffectPages, testing::ValuesIn(Modules()),
                         [](const testing::TestParamInfo<ModuleRow>& info) {
                             std::string name = RowName(info.param);
                             return name.substr(0, name.find('.'));
                         });

INSTANTIATE_TEST_SUITE_P(Generators, EffectPages, testing::ValuesIn([] {
                             std::vector<ModuleRow> paged = ProfileModules();
                             for (const ModuleRow& row : Generators())
                                 if (row.pages > 0)
                                     paged.push_back(row);
                             return paged;
                         }()),
                         [](const testing::TestParamInfo<ModuleRow>& info) {
                             std::string name = RowName(info.param);
                             return name.substr(0, name.find('.'));
                         });

INSTANTIATE_TEST_SUITE_P(Renderers, EffectPages, testing::Values(Renderers()[1]),
                         [](const testing::TestParamInfo<ModuleRow>& info) {
                             std::string name = RowName(info.param);
                             return name.substr(0, name.find('.'));
                         });

// The dialogs the program and its modules ship, each made from its template as the system
// makes it: every text shows whole, and every dialog of the program opens in the middle of
// the screen's work area, not over the main window's menu in its corner.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kvtest;

namespace {

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// A check box or radio button draws its box (13 pixels) and a gap before the text.
constexpr int kCheckRoom = 17;
// A push button's edges; a group box's text sits between two short rules.
constexpr int kPushRoom = 6;
constexpr int kGroupRoom = 14;

struct Shortfall {
    std::wstring text;
    int need, have;
};

int TextWidth(HDC dc, const std::wstring& text, UINT format)
{
    RECT r{0, 0, 10000, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT | DT_SINGLELINE);
    return r.right;
}

int WrappedHeight(HDC dc, const std::wstring& text, int width, UINT format)
{
    RECT r{0, 0, width, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT | DT_WORDBREAK);
    return r.bottom;
}

// What the control would need beyond what it has, or nothing when its text fits.
bool FallsShort(HWND control, Shortfall& out)
{
    wchar_t className[32] = {};
    ::GetClassNameW(control, className, 32);
    wchar_t buffer[512] = {};
    const int length = ::GetWindowTextW(control, buffer, 512);
    if (length == 0)
        return false;
    const std::wstring text(buffer, length);
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    RECT client{};
    ::GetClientRect(control, &client);
    HDC dc = ::GetDC(control);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font ? font : ::GetStockObject(SYSTEM_FONT));
    int need = 0, have = client.right;
    if (!_wcsicmp(className, L"Button") && !(style & (BS_ICON | BS_BITMAP))) {
        const LONG type = style & BS_TYPEMASK;
        const bool multiline = (style & BS_MULTILINE) != 0;
        switch (type) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
            if (multiline) {
                need = WrappedHeight(dc, text, client.right - kCheckRoom, 0);
                have = client.bottom;
            } else
                need = TextWidth(dc, text, 0) + kCheckRoom;
            break;
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            if (multiline) {
                need = WrappedHeight(dc, text, client.right - kPushRoom, 0);
                have = client.bottom - 2;
            } else
                need = TextWidth(dc, text, 0) + kPushRoom;
            break;
        case BS_GROUPBOX:
            need = TextWidth(dc, text, 0) + kGroupRoom;
            break;
        default:
            break;
        }
    } else if (!_wcsicmp(className, L"Static")) {
        const LONG type = style & SS_TYPEMASK;
        const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
            // These wrap at words: the lines must fit the control's height, and a single
            // word longer than the width must not be cut.
            need = WrappedHeight(dc, text, client.right, prefix);
            have = client.bottom;
            RECT r{0, 0, client.right, 0};
            ::DrawTextW(dc, text.c_str(), length, &r, prefix | DT_CALCRECT | DT_WORDBREAK);
            if (r.right > client.right) {
                need = r.right;
                have = client.right;
            }
        } else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE)
            need = TextWidth(dc, text, prefix);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    if (need <= have)
        return false;
    out = {text, need, have};
    return true;
}

std::string DialogName(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return std::to_string(reinterpret_cast<UINT_PTR>(name));
    return std::string(name, name + wcslen(name));
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

using DialogCheck = std::function<void(const std::string& name, HWND dialog, DWORD style, DWORD exStyle)>;

struct Walk {
    std::string module;
    HWND owner;
    const DialogCheck* check;
    int dialogs = 0;
    std::string failures;
    // When set, the template's font grows as it does on a screen of these dots per inch: at 96,
    // 10 and 12 points are what 8 points are at 120 and 144, Windows' larger text sizes.
    int dpi = 0;
};

// Past a menu or class entry of a template: none, an ordinal or a string.
const WORD* SkipNameOrOrdinal(const WORD* at)
{
    if (*at == 0)
        return at + 1;
    if (*at == 0xFFFF)
        return at + 2;
    while (*at)
        ++at;
    return at + 1;
}

// The point size of a template that sets its font, or null.
WORD* TemplatePointSize(std::vector<BYTE>& copy, bool extended, DWORD style)
{
    if (!(style & DS_SETFONT))
        return nullptr;
    auto* at = reinterpret_cast<const WORD*>(copy.data() + (extended ? 26 : 18));
    at = SkipNameOrOrdinal(at); // menu
    at = SkipNameOrOrdinal(at); // class
    while (*at)                 // caption
        ++at;
    return const_cast<WORD*>(at + 1);
}

BOOL CALLBACK MakeDialog(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR context)
{
    auto& walk = *reinterpret_cast<Walk*>(context);
    HRSRC resource = ::FindResourceW(module, name, type);
    const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, resource)));
    std::vector<BYTE> copy(bytes, bytes + ::SizeofResource(module, resource));
    // Made hidden and as a pop-up; controls of the program's own classes are left out rather
    // than failing the whole dialog.
    const bool extended = copy.size() > 4 && copy[2] == 0xFF && copy[3] == 0xFF;
    auto* style = reinterpret_cast<DWORD*>(copy.data() + (extended ? 12 : 0));
    const DWORD exStyle = *reinterpret_cast<DWORD*>(copy.data() + (extended ? 8 : 4));
    const DWORD original = *style;
    if (walk.dpi)
        if (WORD* points = TemplatePointSize(copy, extended, original))
            *points = static_cast<WORD>(::MulDiv(*points, walk.dpi, 96));
    *style = (*style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP | DS_NOFAILCREATE;
    HWND dialog = ::CreateDialogIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), walk.owner,
                                               PlainDialog, 0);
    if (!dialog) {
        walk.failures += walk.module + " dialog " + DialogName(name) + " could not be made\n";
        return TRUE;
    }
    ++walk.dialogs;
    (*walk.check)(walk.module + " dialog " + DialogName(name), dialog, original, exStyle);
    ::DestroyWindow(dialog);
    return TRUE;
}

// Makes every dialog of the module (a file beside the tests) and hands it to the check.
int ForEachDialog(const std::string& file, HWND owner, const DialogCheck& check, std::string& failures, int dpi = 0)
{
    HMODULE module = ::LoadLibraryExA((BinFolder() + file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        failures += file + " could not be loaded\n";
        return 0;
    }
    Walk walk{file, owner, &check, 0, {}};
    walk.dpi = dpi;
    ::EnumResourceNamesW(module, MAKEINTRESOURCEW(5), MakeDialog, reinterpret_cast<LONG_PTR>(&walk));
    ::FreeLibrary(module);
    failures += walk.failures;
    return walk.dialogs;
}

// Every text of every dialog of the program and of the modules beside it that falls short,
// one line each; the number of dialogs made.
int TextShortfalls(std::string& report, int dpi = 0)
{
    std::vector<std::string> modules{"KvSound5EU.exe"};
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA((BinFolder() + "*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do
        modules.push_back(found.cFileName);
    while (::FindNextFileA(search, &found));
    ::FindClose(search);

    const DialogCheck check = [&](const std::string& name, HWND dialog, DWORD, DWORD) {
        for (HWND control = ::GetWindow(dialog, GW_CHILD); control; control = ::GetWindow(control, GW_HWNDNEXT)) {
            Shortfall shortfall;
            if (FallsShort(control, shortfall))
                report += name + " control " + std::to_string(::GetDlgCtrlID(control)) + " \"" +
                          Narrow(shortfall.text) + "\" needs " + std::to_string(shortfall.need) + " px, has " +
                          std::to_string(shortfall.have) + "\n";
        }
    };
    int dialogs = 0;
    for (const std::string& name : modules)
        dialogs += ForEachDialog(name, nullptr, check, report, dpi);
    return dialogs;
}

} // namespace

TEST(DialogTemplateTest, EveryDialogShowsItsTextsWhole)
{
    std::string report;
    // The program alone has over fifty.
    EXPECT_GT(TextShortfalls(report), 80);
    EXPECT_EQ(report, "");
}

TEST(DialogTemplateTest, EveryDialogShowsItsTextsWholeWithLargerText)
{
    for (int dpi : {120, 144}) {
        std::string report;
        EXPECT_GT(TextShortfalls(report, dpi), 80);
        EXPECT_EQ(report, "") << "at " << dpi << " dots per inch";
    }
}

TEST(DialogTemplateTest, EveryDialogOfTheProgramOpensInTheMiddleOfTheWorkArea)
{
    // An owner in the work area's corner, as the main window is when maximised.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    HWND owner = ::CreateWindowExW(0, L"Static", L"owner", WS_POPUP | WS_CAPTION, work.left, work.top, 400, 300,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    std::string report;
    int modal = 0;
    const DialogCheck check = [&](const std::string& name, HWND dialog, DWORD style, DWORD exStyle) {
        // Pages, panels and the small tool windows are placed by their holders.
        if (!(style & WS_POPUP) || !(style & DS_MODALFRAME) || (exStyle & WS_EX_TOOLWINDOW))
            return;
        ++modal;
        RECT r{};
        ::GetWindowRect(dialog, &r);
        const long dx = (r.left + r.right) / 2 - (work.left + work.right) / 2;
        const long dy = (r.top + r.bottom) / 2 - (work.top + work.bottom) / 2;
        if (std::labs(dx) > 2 || std::labs(dy) > 2)
            report += name + " opens " + std::to_string(dx) + ", " + std::to_string(dy) + " px off the middle\n";
    };
    ForEachDialog("KvSound5EU.exe", owner, check, report);
    ::DestroyWindow(owner);
    EXPECT_GT(modal, 30);
    EXPECT_EQ(report, "");
}

// The arrow keys move among the buttons of a radio group and come round within it: the dialog
// manager takes the group to run on to the next control marked as a group's first. Down on the
// last amplitude unit of Ruler Units went to OK, Up on the first to Help, and Right on an effect
// dialog's OFF to the group box around it.
TEST(DialogTemplateTest, TheArrowKeysStayWithinEveryRadioGroup)
{
    std::vector<std::string> modules{"KvSound5EU.exe"};
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA((BinFolder() + "*.dll").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do
        modules.push_back(found.cFileName);
    while (::FindNextFileA(search, &found));
    ::FindClose(search);

    const auto isRadio = [](HWND control) {
        wchar_t className[32] = {};
        ::GetClassNameW(control, className, 32);
        const LONG type = ::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
        return !_wcsicmp(className, L"Button") && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
    };
    std::string report;
    int radios = 0;
    const DialogCheck check = [&](const std::string& name, HWND dialog, DWORD, DWORD) {
        for (HWND control = ::GetWindow(dialog, GW_CHILD); control; control = ::GetWindow(control, GW_HWNDNEXT)) {
            if (!isRadio(control) || !(::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE))
                continue;
            ++radios;
            for (BOOL previous : {FALSE, TRUE}) {
                HWND next = ::GetNextDlgGroupItem(dialog, control, previous);
                if (next && !isRadio(next))
                    report += name + " control " + std::to_string(::GetDlgCtrlID(control)) + ": " +
                              (previous ? "Up" : "Down") + " leads to control " + std::to_string(::GetDlgCtrlID(next)) +
                              "\n";
            }
        }
    };
    for (const std::string& module : modules)
        ForEachDialog(module, nullptr, check, report);
    EXPECT_GT(radios, 30);
    EXPECT_EQ(report, "");
}

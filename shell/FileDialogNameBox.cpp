/*
 * Finds the name box of the system's file dialog, reads the dialog's typed name and folder, and
 * can hold back the dialog's OK. FileNameBox picks the older edit when it exists and is visible,
 * and otherwise the combo box; FileNameBoxId follows the same choice. WatchFileDialogOk stores an
 * OkWatch under a window property and then puts WatchProc in place of the dialog's window
 * procedure. WatchProc looks the watch up on each message, swallows IDOK commands that refuse()
 * answers true for, and on WM_NCDESTROY puts the old procedure back and frees the watch.
 */
#include "FileDialogNameBox.h"

#include "FileNames.h"

#include <commdlg.h>

#include <memory>
#include <vector>

namespace {

constexpr int kNameBox = 1152;   // the Explorer dialog's file-name edit
constexpr int kNameCombo = 1148; // the name box of newer dialogs
constexpr const char* kWatchProperty = "KvFileDialogOk";

// One per watched dialog. The window property owns it from WatchFileDialogOk until WatchProc
// deletes it on WM_NCDESTROY.
struct OkWatch {
    WNDPROC previous;
    std::function<bool()> refuse;
};

LRESULT CALLBACK WatchProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* watch = static_cast<OkWatch*>(::GetPropA(wnd, kWatchProperty));
    if (!watch)
        return ::DefWindowProcA(wnd, msg, wp, lp);
    // Returning without calling the previous procedure keeps the OK from reaching the dialog, so
    // it stays up.
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK && watch->refuse())
        return 0;
    // Copied before the delete below, so the last call still has a procedure to pass the message
    // to.
    WNDPROC previous = watch->previous;
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        ::RemovePropA(wnd, kWatchProperty);
        delete watch;
    }
    return ::CallWindowProcA(previous, wnd, msg, wp, lp);
}

} // namespace

HWND FileNameBox(HWND explorer)
{
    HWND box = ::GetDlgItem(explorer, kNameBox);
    // The combo box is taken when the edit is missing or hidden. It is null when neither exists.
    if (!box || !::IsWindowVisible(box))
        box = ::GetDlgItem(explorer, kNameCombo);
    return box;
}

int FileNameBoxId(HWND explorer)
{
    HWND box = FileNameBox(explorer);
    // When there is no box at all this still answers kNameBox.
    return box && box == ::GetDlgItem(explorer, kNameCombo) ? kNameCombo : kNameBox;
}

std::string FileDialogText(HWND explorer, UINT message)
{
    // For example, a length of 10 gives a 22-byte buffer and a size of 21 passed on. The last byte
    // stays zero, so even a cut answer ends inside the buffer.
    const LRESULT length = ::SendMessageA(explorer, message, 0, 0);
    if (length <= 0)
        return std::string();
    // Two bytes for each character counted, and a last byte the answer never reaches.
    std::vector<char> text(size_t(length) * 2 + 2, '\0');
    ::SendMessageA(explorer, message, WPARAM(text.size() - 1), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

std::string TypedFileName(HWND explorer)
{
    char typed[MAX_PATH * 2] = {};
    if (HWND box = FileNameBox(explorer))
        ::GetWindowTextA(box, typed, sizeof(typed));
    return typed;
}

std::string TypedPathInFolder(HWND explorer, const std::string& typed)
{
    // A drive ("C:...") or a leading "\" or "/" counts as absolute. For example, "take1.wav" in
    // folder "D:\rec" becomes "D:\rec" with a separator, then "take1.wav".
    const bool absolute =
        (typed.size() > 1 && typed[1] == ':') || (!typed.empty() && (typed[0] == '\\' || typed[0] == '/'));
    if (typed.empty() || absolute)
        return typed;
    const std::string folder = FileDialogText(explorer, CDM_GETFOLDERPATH);
    // When the folder cannot be read, the typed name is returned alone.
    return folder.empty() ? typed : WithTrailingSeparator(folder) + typed;
}

void WatchFileDialogOk(HWND explorer, std::function<bool()> refuse)
{
    // A second call on one dialog stops here, since the property is already set.
    if (!explorer || ::GetPropA(explorer, kWatchProperty))
        return;
    auto watch = std::make_unique<OkWatch>(OkWatch{nullptr, std::move(refuse)});
    // If the property cannot be set, the unique_ptr frees the watch and the dialog is left as it
    // was.
    if (!::SetPropA(explorer, kWatchProperty, watch.get()))
        return;
    // The property is set before the procedure is swapped, so WatchProc finds its watch from the
    // first message it gets.
    watch->previous =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(explorer, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc)));
    // From here the dialog's window owns the watch; WatchProc frees it when the window ends.
    watch.release();
}

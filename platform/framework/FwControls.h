// Thin wrappers of the standard and common controls, for DDX_Control and for controls created in
// code: each adds typed members over the control's messages and nothing else.
#pragma once
#include "FwWnd.h"
#include <commctrl.h>

// Every member turns its arguments into one or two messages sent to the control's own window.
// Numbers are packed into WPARAM and LPARAM, or an ANSI structure is filled on the stack and its
// address travels with the message, and results come back as the cast return value of the send.
// None of the classes declares a field, so all state lives in the control, and each call needs the
// object attached to a created window of the matching class. A structure sent by address lives
// only for the call, which is enough because a sent message is handled before the send returns.
class CButton : public CWnd {
public:
    // The button answers BST_UNCHECKED (0), BST_CHECKED (1) or, for three-state buttons,
    // BST_INDETERMINATE (2).
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    // Takes the same three values; only check boxes and radio buttons show them.
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
};

class CStatic : public CWnd {};

class CEdit : public CWnd {
public:
    // Selects the characters from start up to end: 0 and -1 select all the text, and a start of -1
    // removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
        // Without this second message the caret, and with it the selection, can stay out of view
        // in a long text.
        if (!noScroll)
            SendMessage(EM_SCROLLCARET);
    }
    // A limit of 0 sets the edit control's largest possible limit, not a limit of none.
    void LimitText(int chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
    void SetReadOnly(BOOL readOnly = TRUE) { SendMessage(EM_SETREADONLY, readOnly); }
};

class CComboBox : public CWnd {
public:
    // Returns the new item's index, which in a sorted combo box is its sorted place, or a negative
    // error code (CB_ERR, CB_ERRSPACE).
    int AddString(const char* text)
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Index -1 appends; unlike AddString this never sorts, even in a sorted combo box.
    int InsertString(int index, const char* text)
    {
        return static_cast<int>(
            SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    // Returns the number of items left, or CB_ERR for a bad index.
    int DeleteString(int index) { return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index))); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // Searches case-insensitively from the item after the given index, wrapping round to the top;
    // -1 starts at the first item. Returns CB_ERR when no item matches whole.
    int FindStringExact(int after, const char* text) const
    {
        return static_cast<int>(
            SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    // Like FindStringExact but matches a prefix and selects the item found; on a miss it returns
    // CB_ERR and the selection stays as it was.
    int SelectString(int after, const char* text)
    {
        return static_cast<int>(
            SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    // One pointer-sized value is kept per item; the control does not own anything it may point to.
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // The length is asked for first so the buffer holds the whole text: an item "abc" gives 3 and
    // a buffer of 4, with room for the terminator.
    void GetLBText(int index, CString& text) const
    {
        int length = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
        // CB_ERR (-1) means the index is out of range, so the result is an empty string rather
        // than an unfilled buffer.
        if (length < 0) {
            text.Empty();
            return;
        }
        SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
        // Without a length argument the string's size is taken from the terminator the control
        // wrote.
        text.ReleaseBuffer();
    }
};

class CListBox : public CWnd {
public:
    int AddString(const char* text)
    {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(int index) { return static_cast<int>(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index))); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    // Positive when the item is selected, 0 when it is not, and LB_ERR for a bad index.
    int GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
    // This message takes the flag in WPARAM and the index in LPARAM, the reverse of most list box
    // messages; index -1 selects or clears every item. It works only in multiple-selection list
    // boxes.
    int SetSel(int index, BOOL select = TRUE) { return static_cast<int>(SendMessage(LB_SETSEL, select, index)); }
    // Returns LB_ERR in a single-selection list box.
    int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
};

class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        // Uses the system's scroll bar class; a scroll bar control has no title.
        return CWnd::Create("SCROLLBAR", nullptr, style, rect, parent, id);
    }
    // SB_CTL makes the scroll calls act on this window as a control, not on a window's own bars.
    BOOL SetScrollInfo(SCROLLINFO* info, BOOL redraw = TRUE) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
    // These go straight to the system with the handle rather than through a message.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE)
    {
        ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw);
    }
    // ESB_ENABLE_BOTH, ESB_DISABLE_LTUP, ESB_DISABLE_RTDN or ESB_DISABLE_BOTH; FALSE when the
    // bar is in that state already (then it is left alone) or on failure.
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return EnableScrollBarControl(m_hWnd, arrows); }
    // The same for any scroll bar control.
    static BOOL EnableScrollBarControl(HWND bar, UINT arrows);
};

class CProgressCtrl : public CWnd {
public:
    // A 32-bit range, with lower in WPARAM and upper in LPARAM; the older range message is limited
    // to 16-bit values.
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    // Returns the previous position.
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

class CSliderCtrl : public CWnd {
public:
    // The minimum is set without redrawing and only the maximum carries the caller's flag, so the
    // control repaints at most once.
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE)
    {
        SendMessage(TBM_SETRANGEMIN, FALSE, minPos);
        SendMessage(TBM_SETRANGEMAX, redraw, maxPos);
    }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    // TRUE redraws the thumb at once.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
};

class CTabCtrl : public CWnd {
public:
    int InsertItem(int index, const char* text)
    {
        // Only the text is set (TCIF_TEXT) and the rest of the zeroed item is ignored; returns the
        // new tab's index, or -1.
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(text);
        return static_cast<int>(
            SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
    BOOL GetItemRect(int index, RECT* rect) const
    {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    // TRUE turns a display area into the window rectangle that would hold it; FALSE turns the
    // window rectangle into the display area under the tabs, where a page goes.
    void AdjustRect(BOOL larger, RECT* rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
};

class CListCtrl : public CWnd {
public:
    int InsertColumn(int index, const char* heading, int format = LVCFMT_LEFT, int width = -1)
    {
        LVCOLUMNA column = {};
        // A negative width leaves LVCF_WIDTH out so the control keeps its own width; format is an
        // LVCFMT_ value.
        column.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0);
        column.fmt = format;
        column.cx = width;
        column.pszText = const_cast<char*>(heading);
        return static_cast<int>(
            SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
    }
    // Fills only the item's first column, and the other columns are set with SetItemText. Returns
    // the index actually used, which a sorted list may change, or -1.
    int InsertItem(int index, const char* text)
    {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<char*>(text);
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItemText(int index, int subItem, const char* text)
    {
        // LVM_SETITEMTEXT reads only iSubItem and pszText, so no mask is needed; subItem 0 is the
        // item's own text.
        LVITEMA item = {};
        item.iSubItem = subItem;
        item.pszText = const_cast<char*>(text);
        return static_cast<BOOL>(
            SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    CString GetItemText(int index, int subItem) const
    {
        // A text of 512 characters or more comes back cut to 511; when the call fails the buffer
        // stays empty, and so does the result.
        char buffer[512] = "";
        LVITEMA item = {};
        item.iSubItem = subItem;
        item.pszText = buffer;
        item.cchTextMax = static_cast<int>(sizeof buffer);
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return CString(buffer);
    }
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    BOOL SetItemData(int index, DWORD_PTR data)
    {
        LVITEMA item = {};
        // LVIF_PARAM limits the change to lParam, so text and state stay as they are.
        item.mask = LVIF_PARAM;
        item.iItem = index;
        item.lParam = static_cast<LPARAM>(data);
        return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    DWORD_PTR GetItemData(int index) const
    {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        // For a bad index the zeroed lParam is left alone and 0 is returned.
        SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return static_cast<DWORD_PTR>(item.lParam);
    }
    UINT GetItemState(int index, UINT mask) const
    {
        // Only the state bits named in mask (LVIS_SELECTED, LVIS_FOCUSED and so on) are returned.
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
    }
    // Sets the bits named by mask to their values in state; index -1 applies this to every item,
    // so state 0 with mask LVIS_SELECTED clears all selections.
    BOOL SetItemState(int index, UINT state, UINT mask)
    {
        LVITEMA item = {};
        item.state = state;
        item.stateMask = mask;
        return static_cast<BOOL>(
            SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    // Start -1 searches from the first item, and flags such as LVNI_SELECTED pick which items
    // count; returns -1 when none is left.
    int GetNextItem(int start, int flags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
    }
    DWORD SetExtendedStyle(DWORD style)
    {
        // A WPARAM mask of 0 makes every extended style bit take its value from style, replacing
        // the whole set; the previous set is returned.
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
    }
};

class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0)
    {
        // A tip is a popup owned by the parent's window rather than a child, so it can show
        // outside the parent; its size and place are left to the control.
        return CWnd::CreateEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->m_hWnd : nullptr, nullptr);
    }
    // wnd must not be null, since its handle is read in either case.
    BOOL AddTool(CWnd* wnd, const char* text, const RECT* rect = nullptr, UINT_PTR toolId = 0)
    {
        TOOLINFOA info = {};
        info.cbSize = sizeof info;
        // Without a rect the tool is the whole window, identified by its handle (TTF_IDISHWND);
        // with a rect, toolId names that area within the window. TTF_SUBCLASS lets the tip watch
        // the window's mouse messages itself.
        info.uFlags = rect ? TTF_SUBCLASS : (TTF_SUBCLASS | TTF_IDISHWND);
        info.hwnd = wnd->m_hWnd;
        info.uId = rect ? toolId : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
        if (rect)
            info.rect = *rect;
        info.lpszText = const_cast<char*>(text);
        return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
    }
    // FALSE stops tips from showing but keeps the tools.
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    // Hands a mouse message of a tool window to the tip (for tools added without TTF_SUBCLASS).
    void RelayEvent(MSG* msg)
    {
        // Does nothing until Create has given the tip a window.
        if (m_hWnd)
            SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
};

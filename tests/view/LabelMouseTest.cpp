// Marks in the track area by real input: a mark edge dragged (one "Cue" step, its length
// kept, never before 0), Escape, a click that opens the name editor, and renames through it.
#include "ViewFixture.h"

#include "LabelEditWnd.h"
#include "LabelTable.h"
#include "RealInput.h"
#include "ViewIds.h"

#include <cstring>
#include <string>
#include <vector>

class LabelMouseTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(NewFilledTrack());
        doc_->SetViewOption(1014, 1);
        area_ = ::GetDlgItem(view_->m_hWnd, kChildTrackArea);
        RECT strip = view_->GetTrackMarkerRect(0);
        ASSERT_LT(strip.top, strip.bottom) << "the track shows its marker strip";
        y_ = (strip.top + strip.bottom) / 2;
        left_ = view_->GetTrackWaveRect(-1).left;
        spp_ = int64_t(view_->GetSamplesPerPixel(0));
        LabelRecord r{};
        r.kind = kLabelSection;
        r.trackId = doc_->GetTrackId(0);
        r.start = 100 * spp_;
        r.end = 150 * spp_;
        strcpy(r.name, "Verse");
        ASSERT_EQ(doc_->GetLabels().Add(r), 1);
        id_ = r.id;
    }
    void TearDown() override
    {
        if (IInPlaceEditHost* host = GetInPlaceEditHost())
            host->EndInPlaceEdit();
        ViewTest::TearDown();
    }
    // A press at x of the marker strip, the moves posted before it, then the release.
    void Drag(int x, std::initializer_list<int> moves, bool escape = false)
    {
        int last = x;
        for (int m : moves) {
            ::PostMessageA(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(left_ + m, y_));
            last = m;
        }
        if (escape)
            ::PostMessageA(area_, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageA(area_, WM_LBUTTONUP, 0, MAKELPARAM(left_ + last, y_));
        ::SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left_ + x, y_));
        Pump();
    }
    LabelRecord Mark()
    {
        LabelRecord r{};
        doc_->GetLabels().FindById(id_, &r);
        return r;
    }
    // The open, shown name editor.
    HWND Editor()
    {
        IInPlaceEditHost* host = GetInPlaceEditHost();
        CWnd* edit = host ? host->GetInPlaceEdit() : nullptr;
        return edit && edit->m_hWnd && (::GetWindowLongA(edit->m_hWnd, GWL_STYLE) & WS_VISIBLE) ? edit->m_hWnd
                                                                                                : nullptr;
    }
    void Type(const std::string& text, UINT key = VK_RETURN)
    {
        HWND edit = Editor();
        ASSERT_TRUE(edit);
        ::SetWindowTextA(edit, text.c_str());
        ::SendMessageA(edit, WM_KEYDOWN, key, 0);
        Pump();
    }

    // A key with Ctrl held, through the system's input and the program's own message loop
    // (which gives the frames' accelerators their turn).
    void CtrlKey(WORD key)
    {
        kvtest::KeyStrokes().Down(VK_CONTROL).Press(key).Up(VK_CONTROL).Send();
        PumpAsProgram();
    }
    void PumpAsProgram()
    {
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 300;) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (!app_.PreTranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
            }
            ::Sleep(5);
        }
    }

    HWND area_ = nullptr;
    int y_ = 0, left_ = 0, id_ = 0;
    int64_t spp_ = 1;
};

TEST_F(LabelMouseTest, EdgeDragsMoveTheWholeMarkAsOneStep)
{
    struct Case {
        const char* what;
        int press;
        std::initializer_list<int> moves;
        bool escape;
        int64_t start, end;
        int steps;
    };
    const Case cases[] = {
        {"start edge to the right", 100, {110, 160}, false, 160, 210, 1},
        {"end edge left past its length: start stays at 0", 210, {200, 10}, false, 0, 50, 2},
        {"Escape puts the mark back", 0, {30, 80}, true, 0, 50, 2},
    };
    for (const Case& c : cases) {
        Drag(c.press, c.moves, c.escape);
        LabelRecord r = Mark();
        EXPECT_EQ(r.start, c.start * spp_) << c.what;
        EXPECT_EQ(r.end, c.end * spp_) << c.what;
        EXPECT_EQ(UndoSteps(doc_->GetHistory()), c.steps) << c.what;
        EXPECT_FALSE(Editor()) << c.what;
    }
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(Mark().start, 160 * spp_);
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(Mark().start, 100 * spp_);
    EXPECT_EQ(Mark().end, 150 * spp_);
}

TEST_F(LabelMouseTest, ClickOpensTheEditorWhoseEnterRenamesAsOneStep)
{
    Drag(100, {101});
    ASSERT_TRUE(Editor()) << "a click without motion opens the name editor";
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), 0);
    char shown[64] = "";
    ::GetWindowTextA(Editor(), shown, sizeof shown);
    EXPECT_STREQ(shown, "Verse");

    Type("Verse", VK_RETURN);
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), 0) << "the same name records nothing";
    EXPECT_FALSE(Editor()) << "leaving the box ends the edit";

    Drag(100, {});
    Type("Chorus   ", VK_ESCAPE);
    EXPECT_STREQ(Mark().name, "Verse");

    Drag(100, {});
    Type("Chorus   ");
    EXPECT_STREQ(Mark().name, "Chorus") << "trailing blanks dropped";
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), 1);

    // A typed name longer than a record holds keeps 255 characters and its terminator.
    Drag(100, {});
    Type(std::string(300, 'x'));
    LabelRecord r = Mark();
    EXPECT_EQ(strnlen(r.name, sizeof r.name), 255u);

    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_STREQ(Mark().name, "Verse");
}

// Ctrl+X, Ctrl+V and Ctrl+Z typed in the name box edit the name: they cut, pasted and undid
// in the document (Ctrl+X took the selected sound away) while the box stayed open.
TEST_F(LabelMouseTest, EditingKeysInTheNameBoxEditTheNameNotTheDocument)
{
    Drag(100, {});
    Type("Chorus");
    ASSERT_EQ(UndoSteps(doc_->GetHistory()), 1);
    doc_->GetSelection()->SetSelection(0, 64000, TRUE);
    const int64_t length = doc_->GetLength();
    Drag(100, {});
    HWND edit = Editor();
    ASSERT_TRUE(edit);
    ::SetForegroundWindow(main_->m_hWnd);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    CtrlKey('X');
    CtrlKey('V');
    CtrlKey('V');
    CtrlKey('Z');
    EXPECT_TRUE(Editor()) << "the box closed";
    EXPECT_EQ(doc_->GetLength(), length) << "the document lost sound";
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), 1) << "the document's steps changed";
    EXPECT_STREQ(Mark().name, "Chorus");
    char shown[64] = "";
    ::GetWindowTextA(edit, shown, sizeof shown);
    EXPECT_NE(std::string(shown).find("Chorus"), std::string::npos) << shown;
}

TEST_F(LabelMouseTest, RenameToBlanksDeletesTheMarkUndoably)
{
    Drag(100, {});
    Type("   ");
    EXPECT_LT(Mark().id, 0) << "the mark is removed";
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), 1);
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(Mark().id, id_);
    EXPECT_STREQ(Mark().name, "Verse");
}

// The blank name took the mark off its strip while its line stayed drawn down the track.
TEST_F(LabelMouseTest, ABlankNameTakesTheMarkLineOffTheTrack)
{
    RECT row = view_->GetChannelRect(0, 0);
    auto column = [&] {
        std::vector<COLORREF> pixels;
        HDC dc = ::GetDC(area_);
        for (int y = row.top; y < row.bottom; ++y)
            pixels.push_back(::GetPixel(dc, left_ + 100, y));
        ::ReleaseDC(area_, dc);
        return pixels;
    };
    auto repainted = [&] {
        ::InvalidateRect(area_, nullptr, TRUE);
        ::UpdateWindow(area_);
        return column();
    };
    Drag(100, {});
    const std::vector<COLORREF> withLine = repainted();
    Type("   ");
    ASSERT_LT(Mark().id, 0);
    const std::vector<COLORREF> shown = column();
    const std::vector<COLORREF> fresh = repainted();
    ASSERT_NE(withLine, fresh) << "the mark's line shows in the track";
    EXPECT_EQ(shown, fresh) << "the removed mark's line is still drawn";
}

TEST_F(LabelMouseTest, ASelectedSectionStretchesWithTheSelectionEdge)
{
    Drag(100, {110, 160}); // the moved section becomes the selection
    int64_t s = 0, e = 0;
    doc_->GetSelection()->GetOrderedSelection(&s, &e);
    ASSERT_EQ(s, 160 * spp_);
    ASSERT_EQ(e, 210 * spp_);
    RECT row = view_->GetChannelRect(0, 0);
    int y = (row.top + row.bottom) / 2;
    ::PostMessageA(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(left_ + 240, y));
    ::PostMessageA(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(left_ + 260, y));
    ::PostMessageA(area_, WM_LBUTTONUP, 0, MAKELPARAM(left_ + 260, y));
    ::SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left_ + 210, y));
    Pump();
    EXPECT_EQ(Mark().start, 160 * spp_);
    EXPECT_EQ(Mark().end, 260 * spp_);
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), 2);
}

// The name box opened sized for the text alone: its border and margins made it scroll, so
// "CUE-0001" read "UE-0001" and "SECTION-0001" "ECTION-0001".
TEST_F(LabelMouseTest, TheNameBoxShowsTheWholeNameFromItsFirstLetter)
{
    for (const char* name : {"CUE-0001", "SECTION-0001", "W", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"}) {
        LabelRecord r = Mark();
        std::memset(r.name, 0, sizeof r.name);
        std::strcpy(r.name, name);
        doc_->GetLabels().SetAt(r);
        Drag(100, {});
        HWND edit = Editor();
        ASSERT_TRUE(edit) << name;
        EXPECT_EQ(::SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << name << ": first letters scrolled away";
        RECT shown{};
        ::SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
        HDC dc = ::GetDC(edit);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(edit, WM_GETFONT, 0, 0)));
        SIZE text{};
        ::GetTextExtentPoint32A(dc, name, int(std::strlen(name)), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(edit, dc);
        EXPECT_GE(shown.right - shown.left, text.cx) << name << ": the box is narrower than its name";
        Type(name, VK_ESCAPE);
    }
}

// A click on a mark (to rename it) or a drag taken back with Escape changes nothing, yet the
// document came out marked modified, with nothing to undo, and asked to be saved on closing.
TEST_F(LabelMouseTest, AClickOrACancelledDragLeavesTheDocumentUnmodified)
{
    struct Case {
        const char* what;
        std::initializer_list<int> moves;
        bool escape;
        UINT nameKey;
        bool modified;
    };
    const Case cases[] = {
        {"a click, the name box left with Escape", {}, false, VK_ESCAPE, false},
        {"a click, the same name entered", {}, false, VK_RETURN, false},
        {"a drag taken back with Escape", {30, 80}, true, 0, false},
        {"a drag", {110, 130}, false, 0, true},
    };
    for (const Case& c : cases) {
        doc_->SetModifiedFlag(FALSE);
        const LabelRecord before = Mark();
        Drag(before.start / spp_, c.moves, c.escape);
        if (c.nameKey)
            Type(before.name, c.nameKey);
        EXPECT_EQ(doc_->IsModified() != FALSE, c.modified) << c.what;
        EXPECT_EQ(Mark().start != before.start, c.modified) << c.what;
    }
}

// A section picked, then a new selection made elsewhere: dragging that selection's edge carried
// the section off to the new range, a mark the user never touched.
TEST_F(LabelMouseTest, ASelectionMadeElsewhereStretchesNoMark)
{
    Drag(100, {110, 160}); // the moved section becomes the selection
    ASSERT_EQ(Mark().start, 160 * spp_);
    RECT row = view_->GetChannelRect(0, 0);
    const int y = (row.top + row.bottom) / 2;
    auto press = [&](int x, std::initializer_list<int> moves) {
        for (int m : moves)
            ::PostMessageA(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(left_ + m, y));
        ::PostMessageA(area_, WM_LBUTTONUP, 0, MAKELPARAM(left_ + (moves.size() ? *(moves.end() - 1) : x), y));
        ::SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left_ + x, y));
        Pump();
    };
    press(300, {320, 350});
    int64_t s = 0, e = 0;
    doc_->GetSelection()->GetOrderedSelection(&s, &e);
    ASSERT_EQ(s, 300 * spp_);
    ASSERT_EQ(e, 350 * spp_);
    press(350, {365, 380}); // the new selection's end edge
    doc_->GetSelection()->GetOrderedSelection(&s, &e);
    EXPECT_EQ(e, 380 * spp_) << "the edge drag extends the selection";
    EXPECT_EQ(Mark().start, 160 * spp_) << "the section left its place";
    EXPECT_EQ(Mark().end, 210 * spp_);
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), 1) << "only the section's own move is a step";
}

// A stereo track's section is picked with both the track's rows; it stayed picked only while a
// single row was chosen, so dragging the picked section's selection edge never stretched it.
TEST_F(LabelMouseTest, AStereoTracksSectionStretchesWithTheSelectionEdge)
{
    ComRef<IMtTrack> stereo;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, 2, stereo.Out(), -1));
    const int track = doc_->GetTrackChannels(0) == 2 ? 0 : doc_->GetTrackCount() - 1;
    ASSERT_EQ(doc_->GetTrackChannels(track), 2);
    FillTrack(track, std::vector<int32_t>(64 * 2000, 1000), 16, 2);
    view_->RecalcLayout();
    const int section = AddMark(kLabelSection, track, 100 * spp_, 150 * spp_, "Stereo");
    RECT strip = view_->GetTrackMarkerRect(track);
    ASSERT_LT(strip.top, strip.bottom);
    RECT row = view_->GetChannelRect(track, 1);
    auto press = [&](int x, int y, std::initializer_list<int> moves) {
        for (int m : moves)
            ::PostMessageA(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(left_ + m, y));
        ::PostMessageA(area_, WM_LBUTTONUP, 0, MAKELPARAM(left_ + (moves.size() ? *(moves.end() - 1) : x), y));
        ::SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left_ + x, y));
        Pump();
    };
    press(100, (strip.top + strip.bottom) / 2, {110, 160}); // moved to 160..210, and picked
    if (IInPlaceEditHost* host = GetInPlaceEditHost())
        host->EndInPlaceEdit();
    LabelRecord r{};
    ASSERT_TRUE(doc_->GetLabels().FindById(section, &r));
    ASSERT_EQ(r.start, 160 * spp_);
    press(210, (row.top + row.bottom) / 2, {240, 260}); // its end edge, on the right channel
    ASSERT_TRUE(doc_->GetLabels().FindById(section, &r));
    EXPECT_EQ(r.start, 160 * spp_);
    EXPECT_EQ(r.end, 260 * spp_) << "the stereo section did not stretch";
}

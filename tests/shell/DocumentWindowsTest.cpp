// Documents and their windows in the program's classes: what a new document is, and the
// untouched first window that a file opened after it replaces.
#include "MainFrameFixture.h"
#include "MultiTrackDoc.h"
#include "PaintWatch.h"
#include "PopupMenuPicker.h"
#include "ScreenShot.h"
#include "TestSupport.h"
#include "ViewCore.h"
#include "WavFile.h"
#include "DocCommandIds.h"

using namespace kvtest;

namespace {

CNyMultiTrackDoc* DocumentOf(CMDIChildWnd* child)
{
    return child ? dynamic_cast<CNyMultiTrackDoc*>(child->GetActiveDocument()) : nullptr;
}

// Two short mono files that tell apart.
bool WriteTwoFiles(const std::string& first, const std::string& second)
{
    return WriteWav16(first, 1, 44100, std::vector<int16_t>(4410, 1000)) &&
           WriteWav16(second, 1, 44100, std::vector<int16_t>(4410, -1000));
}

} // namespace

TEST_F(MainFrameTest, ANewDocumentIsAProjectOfTheNewestFormWithItsFormatName)
{
    CNyMultiTrackDoc* doc = DocumentOf(FileNew());
    ASSERT_NE(doc, nullptr);
    const FileInfoRecord& info = doc->GetFileInfo();
    EXPECT_EQ(info.fileType, kNewDocumentFileType);
    EXPECT_EQ(info.size, sizeof(FileInfoRecord));
    EXPECT_STRNE(info.formatName, "");
    EXPECT_EQ(info.samplesPerSec, doc->GetSamplesPerSec());
}

// Opening a file while the program shows only its untouched "Sound1" puts the file in that
// window's place; a first window that was changed or holds sound stays.
TEST_F(MainFrameTest, AFileOpenedAfterTheUntouchedFirstWindowTakesItsPlace)
{
    ScratchFolder folder;
    const std::string song = folder.File("song.wav");
    ASSERT_TRUE(WriteWav16(song, 1, 44100, std::vector<int16_t>(4410, 1000)));
    struct Case {
        const char* name;
        std::function<void(CNyMultiTrackDoc*)> touch;
        int documents;
    };
    const Case cases[] = {
        {"untouched", [](CNyMultiTrackDoc*) {}, 1},
        {"modified", [](CNyMultiTrackDoc* d) { d->CDocument::SetModifiedFlag(TRUE); }, 2},
        {"a second track", [](CNyMultiTrackDoc* d) { d->AddTracks(1); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMDIChildWnd* first = FileNew();
        CNyMultiTrackDoc* firstDoc = DocumentOf(first);
        ASSERT_NE(firstDoc, nullptr);
        // The framework numbers later windows on: each case's first window is "Sound1".
        firstDoc->SetTitle("Sound1");
        first->MoveWindow(30, 20, 420, 260);
        c.touch(firstDoc);
        CNyMultiTrackDoc* opened = dynamic_cast<CNyMultiTrackDoc*>(app_.OpenDocumentFile(song.c_str()));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(DocumentCount(), c.documents);
        if (c.documents == 1) {
            CRect rect;
            CMDIChildWnd* child = frame_->MDIGetActive();
            ASSERT_EQ(DocumentOf(child), opened);
            child->GetWindowRect(&rect);
            ::MapWindowPoints(nullptr, frame_->m_hWndMDIClient, reinterpret_cast<POINT*>(&rect), 2);
            EXPECT_EQ(rect, CRect(30, 20, 450, 280));
            EXPECT_TRUE(child->IsWindowVisible());
            // Laid out at the size it took over, not at the one it was made with.
            CView* view = child->GetActiveView();
            ASSERT_NE(view, nullptr);
            RECT client, area;
            ::GetClientRect(view->m_hWnd, &client);
            ::GetWindowRect(::GetDlgItem(view->m_hWnd, kChildTrackArea), &area);
            ::MapWindowPoints(nullptr, view->m_hWnd, reinterpret_cast<POINT*>(&area), 2);
            EXPECT_EQ(area.right, client.right - 16);
            EXPECT_EQ(area.bottom, client.bottom - 16);
        }
        app_.CloseAllDocuments(TRUE);
        ASSERT_EQ(DocumentCount(), 0);
    }
}

namespace {

// Notes every message a new document window gets while it is shown and not maximized, and
// every paint of the window that was maximized (or of its panes) after it gave way.
struct ShownAtOwnSize {
    static inline HWND client = nullptr;
    static inline HWND before = nullptr; // the window there before the open
    static inline int seen = 0;
    static inline int beforePainted = 0;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && ::GetParent(call->hwnd) == client && call->hwnd != before &&
            ::IsWindowVisible(call->hwnd) && !::IsZoomed(call->hwnd))
            ++seen;
        if (code == HC_ACTION && (call->message == WM_PAINT || call->message == WM_NCPAINT) &&
            (call->hwnd == before || ::IsChild(before, call->hwnd)) && !::IsZoomed(before))
            ++beforePainted;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

} // namespace

// A file opened while the active document window is maximized comes up maximized, without
// being shown at its own size first; opened beside a window of normal size, it keeps its own.
TEST_F(MainFrameTest, AFileOpenedWhileTheActiveWindowIsMaximizedComesUpMaximized)
{
    ScratchFolder folder;
    const std::string first = folder.File("first.wav"), second = folder.File("second.wav");
    ASSERT_TRUE(WriteTwoFiles(first, second));
    for (bool maximized : {true, false}) {
        SCOPED_TRACE(maximized ? "maximized" : "normal");
        ASSERT_NE(app_.OpenDocumentFile(first.c_str()), nullptr);
        CMDIChildWnd* firstFrame = frame_->MDIGetActive();
        ASSERT_NE(firstFrame, nullptr);
        if (maximized)
            firstFrame->MDIMaximize();
        ASSERT_EQ(firstFrame->IsZoomed() != FALSE, maximized);

        ShownAtOwnSize::client = frame_->m_hWndMDIClient;
        ShownAtOwnSize::before = firstFrame->m_hWnd;
        ShownAtOwnSize::seen = 0;
        ShownAtOwnSize::beforePainted = 0;
        HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROCRET, ShownAtOwnSize::Hook, nullptr, ::GetCurrentThreadId());
        CDocument* opened = app_.OpenDocumentFile(second.c_str());
        ::UnhookWindowsHookEx(hook);
        ASSERT_NE(opened, nullptr);

        BOOL activeMaximized = FALSE;
        CMDIChildWnd* active = frame_->MDIGetActive(&activeMaximized);
        ASSERT_NE(active, firstFrame);
        ASSERT_EQ(DocumentOf(active), opened);
        EXPECT_TRUE(active->IsWindowVisible());
        EXPECT_EQ(activeMaximized != FALSE, maximized);
        EXPECT_EQ(active->IsZoomed() != FALSE, maximized);
        if (maximized) {
            EXPECT_EQ(ShownAtOwnSize::seen, 0) << "drawn at its own size before it was maximized";
            EXPECT_FALSE(firstFrame->IsZoomed()) << "two windows maximized";
            EXPECT_EQ(ShownAtOwnSize::beforePainted, 0) << "the window it covers was drawn at its own size";
            // Its view fills the document area.
            CRect area, view;
            ::GetClientRect(frame_->m_hWndMDIClient, &area);
            active->GetClientRect(&view);
            EXPECT_EQ(view.Width(), area.Width());
        }
        app_.CloseAllDocuments(TRUE);
        ASSERT_EQ(DocumentCount(), 0);
    }
}

// Opening a file leaves the window of the document already open as it was: nothing of it is
// drawn again (it only loses its activation).
TEST_F(MainFrameTest, OpeningAFileDoesNotRedrawTheOtherDocumentsView)
{
    ScratchFolder folder;
    const std::string first = folder.File("first.wav"), second = folder.File("second.wav");
    ASSERT_TRUE(WriteTwoFiles(first, second));
    ASSERT_NE(app_.OpenDocumentFile(first.c_str()), nullptr);
    CMDIChildWnd* firstFrame = frame_->MDIGetActive();
    ASSERT_NE(firstFrame, nullptr);
    ASSERT_NE(firstFrame->GetActiveView(), nullptr);
    PumpPending();

    // The paints of its view and of the windows inside it.
    const HWND view = firstFrame->GetActiveView()->m_hWnd;
    int paints = 0;
    CDocument* opened = nullptr;
    {
        PaintWatch watch([&](HWND hwnd) { paints += hwnd == view || ::IsChild(view, hwnd); });
        opened = app_.OpenDocumentFile(second.c_str());
        PumpPending();
    }
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(frame_->MDIGetActive(), firstFrame);
    EXPECT_EQ(paints, 0);
    app_.CloseAllDocuments(TRUE);
}

// A right click on the waveform of a document whose window is not the active one brings that
// window forward first, so that its menu's commands act on the document clicked, not on the
// one whose window was active.
TEST_F(MainFrameTest, ARightClickMenuInAnotherDocumentsWindowActsOnThatDocument)
{
    ScratchFolder folder;
    const std::string first = folder.File("first.wav"), second = folder.File("second.wav");
    ASSERT_TRUE(WriteTwoFiles(first, second));
    CNyMultiTrackDoc* docs[2] = {};
    CMDIChildWnd* frames[2] = {};
    for (int i = 0; i < 2; ++i) {
        docs[i] = dynamic_cast<CNyMultiTrackDoc*>(app_.OpenDocumentFile((i ? second : first).c_str()));
        ASSERT_NE(docs[i], nullptr);
        frames[i] = frame_->MDIGetActive();
        ASSERT_EQ(DocumentOf(frames[i]), docs[i]);
        frame_->SendMessageA(WM_COMMAND, ID_EDIT_SELECT_ALL);
    }
    frame_->SendMessageA(WM_COMMAND, ID_WINDOW_TILE_VERT);
    frames[0]->MDIActivate();
    PumpPending();
    ASSERT_EQ(frame_->MDIGetActive(), frames[0]);
    const int64_t length = docs[0]->GetTrackExtent(0, 0);
    ASSERT_GT(length, 0);

    CView* view = frames[1]->GetActiveView();
    ASSERT_NE(view, nullptr);
    const HWND area = ::GetDlgItem(view->m_hWnd, kChildTrackArea);
    ASSERT_NE(area, nullptr);
    RECT row;
    ::GetClientRect(area, &row);
    const POINT at = ScreenPoint(area, (row.left + row.right) / 2, 30);
    ASSERT_EQ(::WindowFromPoint(at), area) << "the second window's waveform is under the pointer";

    PopupMenuPicker::ArmClick(ID_EDIT_DELETE);
    INPUT input[3] = {MouseInput(at, MOUSEEVENTF_MOVE), MouseInput(at, MOUSEEVENTF_RIGHTDOWN),
                      MouseInput(at, MOUSEEVENTF_RIGHTUP)};
    ::SendInput(3, input, sizeof input[0]);
    for (int i = 0; i < 100 && (PopupMenuPicker::timer || ::FindWindowA("#32768", nullptr)); ++i) {
        PumpPending();
        ::Sleep(20);
    }
    PumpPending();
    PopupMenuPicker::Disarm();
    ASSERT_TRUE(PopupMenuPicker::clicked) << "no menu with Delete came up";
    EXPECT_TRUE(PopupMenuPicker::enabled);
    EXPECT_EQ(frame_->MDIGetActive(), frames[1]) << "the clicked window became the active one";
    EXPECT_EQ(docs[0]->GetTrackExtent(0, 0), length) << "the other document kept its sound";
    EXPECT_EQ(docs[1]->GetTrackExtent(0, 0), 0) << "the clicked document's selection was deleted";
    app_.CloseAllDocuments(TRUE);
}

// Closing the maximized document window maximizes the one behind it, which was covered until
// then: every part of its view is drawn at its new place, none shows what the closed window
// left there.
TEST_F(MainFrameTest, TheWindowMaximizedWhenTheActiveOneClosesDrawsEveryPartOfItsView)
{
    ScratchFolder folder;
    const std::string first = folder.File("first.wav"), second = folder.File("second.wav");
    ASSERT_TRUE(WriteTwoFiles(first, second));
    CMDIChildWnd* frames[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(app_.OpenDocumentFile((i ? second : first).c_str()), nullptr);
        frames[i] = frame_->MDIGetActive();
        ASSERT_NE(frames[i], nullptr);
    }
    frames[1]->MDIMaximize();
    PumpPending();
    // What the close box of the maximized window gives it.
    frames[1]->SendMessageA(WM_SYSCOMMAND, SC_CLOSE);
    for (int i = 0; i < 10; ++i) {
        PumpPending();
        ::Sleep(20);
    }
    ASSERT_EQ(DocumentCount(), 1);
    BOOL maximized = FALSE;
    ASSERT_EQ(frame_->MDIGetActive(&maximized), frames[0]);
    ASSERT_TRUE(maximized);
    CView* view = frames[0]->GetActiveView();
    ASSERT_NE(view, nullptr);

    struct Part {
        int id;
        const char* name;
    };
    const Part parts[] = {
        {kChildTrackHeader, "track headers"},
        {kChildTimeRuler, "time ruler"},
        {kChildAmplitudeScale, "amplitude scale"},
        {kChildOverview, "overview bar"},
        {kChildAmplitudeZoom, "amplitude zoom buttons"},
        {kChildTimeZoom, "time zoom buttons"},
        {kChildGroupButton, "group button"},
        {kChildSelectAll, "select-all corner"},
        {kChildSizeBox, "size box"},
    };
    std::vector<std::vector<uint32_t>> shown;
    for (const Part& part : parts)
        shown.push_back(ClientPixels(::GetDlgItem(view->m_hWnd, part.id)));
    // Drawn afresh, as a repaint of the whole view draws them.
    ::RedrawWindow(view->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (size_t i = 0; i < std::size(parts); ++i) {
        const std::vector<uint32_t> drawn = ClientPixels(::GetDlgItem(view->m_hWnd, parts[i].id));
        ASSERT_FALSE(drawn.empty()) << parts[i].name;
        EXPECT_TRUE(drawn == shown[i]) << parts[i].name << " not drawn at its new place";
    }
    app_.CloseAllDocuments(TRUE);
}

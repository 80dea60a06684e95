// A document template creates document, MDI child frame and view from one resource id.
#include "FrameworkTestSupport.h"

namespace {
// Returns the document's first view, or null when it has none; the cast holds only because every
// view these tests make is a CSampleView.
CSampleView* FirstView(CDocument* doc)
{
    POSITION pos = doc->GetFirstViewPosition();
    return pos ? static_cast<CSampleView*>(doc->GetNextView(pos)) : nullptr;
}

// Reads at most 255 characters of the caption into a zero-filled buffer, so a longer caption comes
// back cut and a failed read comes back as "".
std::string WindowText(HWND hwnd)
{
    char text[256] = "";
    ::GetWindowTextA(hwnd, text, static_cast<int>(sizeof text));
    return text;
}
} // namespace

// One NewDocument call must build the whole chain: a document, a child frame and a view, each of
// the template's classes and linked to the others.
TEST_F(FrameworkTest, TemplateCreatesDocumentChildFrameAndViewFromOneResource)
{
    CSampleDoc* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CSampleDoc)));
    EXPECT_EQ(doc->GetDocTemplate(), m_app->Template());
    EXPECT_STREQ(doc->GetTitle(), "Sample1");

    CSampleView* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CSampleView)));
    EXPECT_EQ(view->GetDocument(), doc);
    // The view carries the pane id, the one a frame's layout treats as its client pane.
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    // The initial update has to reach the view exactly once, not again when its frame is
    // activated.
    EXPECT_EQ(view->m_initialUpdates, 1);

    CFrameWnd* child = view->GetParentFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(CSampleChild)));
    EXPECT_EQ(child->GetActiveView(), view);
    EXPECT_EQ(child->GetActiveDocument(), doc);
    EXPECT_TRUE(child->IsWindowVisible());

    CSampleMainFrame* main = m_app->MainFrame();
    EXPECT_EQ(main->MDIGetActive(), child);
    EXPECT_EQ(main->GetActiveFrame(), child);
    EXPECT_EQ(child->GetTopLevelFrame(), main);
    // The child's template menu is the frame menu while it is active.
    EXPECT_EQ(main->GetMenu(), m_app->Template()->m_hMenuShared);
    // An untitled document is named from the template's document name plus a counter starting at
    // 1, and the main caption joins the application name and that title with " - ".
    EXPECT_EQ(WindowText(child->m_hWnd), "Sample1");
    EXPECT_EQ(WindowText(main->m_hWnd), "Sample App - Sample1");
}

TEST_F(FrameworkTest, DocumentStringFieldsComeFromTheTemplateString)
{
    CDocTemplate* tpl = m_app->Template();
    struct Case {
        CDocTemplate::DocStringIndex index;
        const char* text;
        bool present;
    };
    // windowTitle is the one field left empty in the template string, so GetDocString must return
    // FALSE for it and leave the text empty; every other field is present.
    const Case cases[] = {
        {CDocTemplate::windowTitle, "", false},
        {CDocTemplate::docName, "Sample", true},
        {CDocTemplate::fileNewName, "Sample", true},
        {CDocTemplate::filterName, "Sample Files (*.smp)", true},
        {CDocTemplate::filterExt, ".smp", true},
        {CDocTemplate::regFileTypeId, "Sample.Document", true},
        {CDocTemplate::regFileTypeName, "Sample Document", true},
    };
    for (const Case& c : cases) {
        CString text;
        // GetDocString returns a BOOL, so it is compared with FALSE to turn it into a bool that
        // can match `present`.
        EXPECT_EQ(tpl->GetDocString(text, c.index) != FALSE, c.present) << c.index;
        EXPECT_STREQ(text, c.text) << c.index;
    }
}

TEST_F(FrameworkTest, UntitledDocumentsAreNumberedAndWindowsOfOneDocumentToo)
{
    CSampleDoc* first = NewDocument();
    CSampleDoc* second = NewDocument();
    ASSERT_TRUE(first && second);
    // The untitled counter goes on from the first document, so the second is Sample2 and not
    // Sample1 again.
    EXPECT_STREQ(second->GetTitle(), "Sample2");
    EXPECT_EQ(m_app->Template()->GetDocumentCount(), 2);

    // A second window on the active document numbers both.
    m_app->MainFrame()->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    PumpAndIdle(*m_app);
    // ID_WINDOW_NEW works on the active document, the second one because it was made last, and
    // adds a second view in its own frame.
    ASSERT_EQ(second->GetViewCount(), 2);
    std::vector<std::string> titles;
    for (POSITION pos = second->GetFirstViewPosition(); pos;)
        titles.push_back(WindowText(second->GetNextView(pos)->GetParentFrame()->m_hWnd));
    // Once a document has two frames, each caption gets ":n" in view order; with a single frame
    // there is no suffix.
    EXPECT_EQ(titles, (std::vector<std::string>{"Sample2:1", "Sample2:2"}));

    // Closing one window leaves the other unnumbered and the document open.
    CFrameWnd* secondFrame = FirstView(second)->GetParentFrame();
    // The close goes to the first view's frame; the pump lets the frame's destruction finish
    // before the view count is read.
    secondFrame->SendMessage(WM_CLOSE);
    PumpAndIdle(*m_app);
    ASSERT_EQ(second->GetViewCount(), 1);
    EXPECT_EQ(WindowText(FirstView(second)->GetParentFrame()->m_hWnd), "Sample2");
}

TEST_F(FrameworkTest, OpeningAFileTwiceActivatesTheOpenDocument)
{
    std::string path = MakeFile("twice.smp");
    CDocument* doc = m_app->OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr);
    NewDocument();
    // Opening a path already open returns the same document and makes nothing new: the count stays
    // at 2, the file's document and the untitled one.
    EXPECT_EQ(m_app->OpenDocumentFile(path.c_str()), doc);
    EXPECT_EQ(m_app->Template()->GetDocumentCount(), 2);
    // The reopened document becomes active again, although the untitled one was made after it and
    // was active.
    EXPECT_EQ(m_app->MainFrame()->GetActiveFrame()->GetActiveDocument(), doc);
    EXPECT_STREQ(doc->GetTitle(), (m_appName + "_twice.smp").c_str());
}

// The MDI client shows a window as it makes it: a document's window stays hidden while its file
// is read and shows, active, once its view is ready; also beside a maximized window.
TEST_F(FrameworkTest, ADocumentsWindowShowsOnlyOnceItsFileIsRead)
{
    // The second pass maximizes the window left open by the first pass, so the passes must run in
    // this order.
    for (bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "beside a maximized window" : "first window");
        if (maximized) {
            CMDIChildWnd* before = m_app->MainFrame()->MDIGetActive();
            ASSERT_NE(before, nullptr);
            before->MDIMaximize();
        }
        std::string path = MakeFile(maximized ? "shown2.smp" : "shown1.smp");
        auto* doc = static_cast<CSampleDoc*>(m_app->OpenDocumentFile(path.c_str()));
        ASSERT_NE(doc, nullptr);
        // The document's own flag must stay false: its window is not to be visible before the file
        // has been read.
        EXPECT_FALSE(doc->m_windowShownWhileOpening);
        CFrameWnd* child = FirstView(doc)->GetParentFrame();
        EXPECT_TRUE(child->IsWindowVisible());
        EXPECT_EQ(m_app->MainFrame()->MDIGetActive(), child);
    }
}

TEST_F(FrameworkTest, FailedOpenLeavesNoDocumentOrWindowBehind)
{
    // The live count taken before the open shows whether a document object from the failed attempt
    // was left undeleted.
    int liveBefore = CSampleDoc::s_liveCount;
    EXPECT_EQ(m_app->OpenDocumentFile("C:\\no\\such\\file.smp"), nullptr);
    PumpAndIdle(*m_app);
    EXPECT_EQ(m_app->Template()->GetDocumentCount(), 0);
    EXPECT_EQ(CSampleDoc::s_liveCount, liveBefore);
    EXPECT_EQ(m_app->MainFrame()->MDIGetActive(), nullptr);
    // With no child frame left, the main frame must show its default menu and not the template's
    // shared one.
    EXPECT_EQ(m_app->MainFrame()->GetMenu(), m_app->MainFrame()->m_hMenuDefault);
}

TEST_F(FrameworkTest, UpdateAllViewsSkipsTheSender)
{
    CSampleDoc* doc = NewDocument();
    m_app->MainFrame()->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    PumpAndIdle(*m_app);
    POSITION pos = doc->GetFirstViewPosition();
    CSampleView* a = static_cast<CSampleView*>(doc->GetNextView(pos));
    CSampleView* b = static_cast<CSampleView*>(doc->GetNextView(pos));
    int aBefore = a->m_updates, bBefore = b->m_updates;
    // A is passed as the sender, so only b's update counter may rise.
    doc->UpdateAllViews(a);
    EXPECT_EQ(a->m_updates, aBefore);
    EXPECT_EQ(b->m_updates, bBefore + 1);
}

TEST_F(FrameworkTest, LastChildClosingGivesTheMainFrameItsOwnMenuBack)
{
    CSampleDoc* doc = NewDocument();
    CSampleMainFrame* main = m_app->MainFrame();
    // Precondition: while a child frame is active, the main frame carries the template's shared
    // menu.
    ASSERT_EQ(main->GetMenu(), m_app->Template()->m_hMenuShared);
    FirstView(doc)->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpAndIdle(*m_app);
    EXPECT_EQ(main->GetMenu(), main->m_hMenuDefault);
    EXPECT_EQ(WindowText(main->m_hWnd), "Sample App");
}

// Each view appends "+" when it is activated and "-" when it is deactivated, so every change in
// activation adds exactly one character. Trace: a gets "+" when it is made, "-" when b's document
// takes over, then "+" again from MDIActivate, while b gets "+" and then "-".
TEST_F(FrameworkTest, ViewsHearOfEachActivationChangeOnce)
{
    auto viewOf = [](CDocument* doc) {
        POSITION pos = doc->GetFirstViewPosition();
        return static_cast<CSampleView*>(doc->GetNextView(pos));
    };
    CSampleDoc* first = NewDocument();
    CSampleView* a = viewOf(first);
    EXPECT_EQ(a->m_activations, "+");
    CSampleDoc* second = NewDocument();
    CSampleView* b = viewOf(second);
    EXPECT_EQ(a->m_activations, "+-");
    EXPECT_EQ(b->m_activations, "+");
    m_app->MainFrame()->MDIActivate(a->GetParentFrame());
    EXPECT_EQ(a->m_activations, "+-+");
    EXPECT_EQ(b->m_activations, "+-");
}

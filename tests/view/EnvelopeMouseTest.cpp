// The volume envelope under the mouse in the track area, with real messages to the pane: a
// drag from the line leaves one point and one "Envelope" step; a click alone or Escape leaves
// the envelope and the history untouched.
#include "ViewFixture.h"

#include "CommandInterfaces.h"
#include "EnvelopeEditor.h"
#include "ViewIds.h"

class EnvelopeMouseTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(NewFilledTrack());
        doc_->SetViewOption(1023, 1);
        area_ = ::GetDlgItem(view_->m_hWnd, kChildTrackArea);
        wave_ = view_->GetTrackWaveRect(0);
    }

    std::vector<EnvelopePoint> Points()
    {
        CEnvelopeEditor editor;
        editor.Load(view_, 0, 0, 0, 64 * 2000);
        return editor.Points();
    }
    void Press(int x, int y, std::initializer_list<POINT> moves, bool escape = false)
    {
        POINT last{x, y};
        for (POINT m : moves) {
            ::PostMessageA(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m.x, m.y));
            last = m;
        }
        if (escape)
            ::PostMessageA(area_, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageA(area_, WM_LBUTTONUP, 0, MAKELPARAM(last.x, last.y));
        ::SendMessageA(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        Pump();
    }
    ComRef<IEditCommand> LastStep()
    {
        ComRef<IEditCommand> last;
        doc_->GetHistory()->TakeLast(last.Out());
        return last;
    }

    HWND area_ = nullptr;
    RECT wave_{};
};

TEST_F(EnvelopeMouseTest, ALineDraggedToThreeQuartersLeavesOnePointAsOneStep)
{
    int h = wave_.bottom - wave_.top;
    int x = wave_.left + 200, lineY = wave_.bottom - int(h * 0.6666667);
    int inner = h - 4, threeQuarters = wave_.bottom - 2 - (inner * 3 + 3) / 4;
    Press(x, lineY, {{x + 10, lineY}, {x + 30, threeQuarters}});
    std::vector<EnvelopePoint> points = Points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].value, 1.125f, 0.011f);
    EXPECT_EQ(points[0].position, view_->XToSample(x + 30));
    ComRef<IEditCommand> step = LastStep();
    ASSERT_TRUE(step);
    char name[32] = {};
    step->GetName(name, sizeof name - 1);
    EXPECT_STREQ(name, "Envelope");
    EXPECT_FALSE(LastStep()) << "one step for the whole gesture";
}

TEST_F(EnvelopeMouseTest, AClickAloneOrEscapeChangesNothing)
{
    int h = wave_.bottom - wave_.top;
    int x = wave_.left + 150, lineY = wave_.bottom - int(h * 0.6666667);
    Press(x, lineY, {});
    EXPECT_TRUE(Points().empty());
    EXPECT_FALSE(LastStep());

    Press(x, lineY, {{x + 20, lineY - 10}}, true);
    EXPECT_TRUE(Points().empty());
    EXPECT_FALSE(LastStep());
}

// A click lands anywhere within the line's reach, a pixel or two off the value the line stands
// for; the button may report a move to the very point it was pressed at.
TEST_F(EnvelopeMouseTest, AClickNearTheLineWithoutMovingChangesNeitherEnvelope)
{
    doc_->SetViewOption(1115, 1);
    const BOOL modified = doc_->IsModified();
    struct Line {
        int kind;
        int y;
    };
    const int inner = wave_.bottom - wave_.top - 4;
    const Line lines[] = {{0, wave_.bottom - 2 - inner * 2 / 3}, {1, wave_.top + 2 + inner / 2}};
    for (const Line& line : lines) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (bool moveInPlace : {false, true}) {
                const int x = wave_.left + 120 + 7 * dy, y = line.y + dy;
                SCOPED_TRACE(testing::Message() << "kind " << line.kind << ", " << dy << " px off"
                                                << (moveInPlace ? ", a move in place" : ""));
                if (moveInPlace)
                    Press(x, y, {{x, y}});
                else
                    Press(x, y, {});
                CEnvelopeEditor editor;
                editor.Load(view_, 0, line.kind, 0, 64 * 2000);
                EXPECT_TRUE(editor.Points().empty());
                EXPECT_FALSE(LastStep());
                EXPECT_EQ(doc_->IsModified(), modified);
            }
        }
    }
}

TEST_F(EnvelopeMouseTest, AVerticalSegmentIsHitWithinFivePixelsWithoutDividingByZero)
{
    CEnvelopeEditor editor;
    editor.Load(view_, 0, 0, 0, 64 * 2000);
    // Two points 10 samples apart lie in one pixel column at 64 samples per pixel.
    ComRef<IEditCommand> a, b;
    ASSERT_EQ(editor.InsertPoint(64 * 100, 0.2f, a.Out()), 1);
    ASSERT_EQ(editor.InsertPoint(64 * 100 + 10, 1.4f, b.Out()), 1);
    int x = wave_.left + 100;
    int middle = (editor.ValueToY(wave_, 0.2f) + editor.ValueToY(wave_, 1.4f)) / 2;
    EXPECT_NE(editor.HitTest(x, middle), CEnvelopeEditor::kHitNone);
    EXPECT_EQ(editor.HitTest(x + 40, middle), CEnvelopeEditor::kHitNone);
}

// Points go only where the track sounds. A drag toward the line drawn before an offset track or
// after its end stops at the track's first sample or a pixel before its end, and a press on the
// line out there puts no point at all: a point past the end showed, but nothing it did was heard.
TEST_F(EnvelopeMouseTest, APointStaysWhereTheTrackSounds)
{
    doc_->SetViewOption(1115, 1);
    const int64_t start = 64 * 100, end = start + 64 * 2000, pixel = 64;
    ASSERT_EQ(S_OK, doc_->GetTrack(0)->SetStartOffset(start));
    const RECT wave = view_->GetTrackWaveRect(0);
    const int inner = wave.bottom - wave.top - 4;
    const int lineY[2] = {wave.bottom - 2 - inner * 2 / 3, wave.top + 2 + inner / 2};
    struct Case {
        const char* what;
        int64_t firstVisible;
        int press, to;    // pixels right of the waveform's left edge
        int64_t expected; // where the point lands; -1: no point
    };
    // The track starts 100 pixels in at the first view, and ends 300 pixels in at the second.
    const Case cases[] = {
        {"dragged before the start", 0, 200, 20, start},
        {"pressed on the line before the start", 0, 50, 60, -1},
        {"dragged past the end", end - 300 * pixel, 200, 400, end - pixel},
        {"pressed on the line past the end", end - 300 * pixel, 350, 360, -1},
    };
    for (int kind : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (kind == 0 ? "volume, " : "pan, ") << c.what);
            view_->SetFirstVisibleSample(c.firstVisible);
            const int x = wave.left + c.press, y = lineY[kind];
            Press(x, y, {{x + 10, y + 15}, {wave.left + c.to, y + 15}});
            CEnvelopeEditor editor;
            editor.Load(view_, 0, kind, 0, end + 64 * 1000);
            const std::vector<EnvelopePoint> points = editor.Points();
            const bool recorded = bool(LastStep());
            // Nothing of one case is left to the next.
            editor.DeletePoint(-1, nullptr);
            while (LastStep()) {}
            if (c.expected < 0) {
                EXPECT_TRUE(points.empty());
                EXPECT_FALSE(recorded);
            } else {
                ASSERT_EQ(points.size(), 1u);
                EXPECT_EQ(points[0].position, c.expected);
                EXPECT_TRUE(recorded);
            }
        }
    }
}

// Past the track's end the line is still drawn, but a click there is a click in the track: the
// caret goes to the clicked place on that track alone, so M marks it there. The press on the
// line was taken as an envelope gesture that put no point and left the caret where it was.
TEST_F(EnvelopeMouseTest, AClickOnTheLinePastTheEndPutsTheCaretThere)
{
    doc_->SetViewOption(1115, 1);
    const int64_t end = 64 * 2000;
    view_->SetFirstVisibleSample(end - 300 * 64);
    const RECT wave = view_->GetTrackWaveRect(0);
    const int inner = wave.bottom - wave.top - 4;
    const int lineY[2] = {wave.bottom - 2 - inner * 2 / 3, wave.top + 2 + inner / 2};
    CSelectionModel* selection = view_->GetSelection();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "volume" : "pan");
        // As after H: the caret at 0 for all tracks.
        selection->SetRowRange(0, -1);
        selection->SetSelection(0, 0);
        selection->SetAllTracksMode(TRUE);
        const int x = wave.left + 350 + 10 * kind;
        Press(x, lineY[kind], {});
        int64_t s = -1, e = -1;
        selection->GetSelection(&s, &e);
        EXPECT_EQ(s, view_->XToSample(x));
        EXPECT_EQ(e, s);
        EXPECT_GT(s, end);
        EXPECT_FALSE(selection->IsAllTracksMode());
        EXPECT_FALSE(LastStep());
    }
}

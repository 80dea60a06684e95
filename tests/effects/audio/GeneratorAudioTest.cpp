// The generator dialog's Preview on the sound server's null sink: the tone is heard at the
// sink's monitor while the button reads "Sto&p", and pressing it stops the sound, restores the
// buttons and shows nothing; a preview left to its end is heard to its end; closing the dialog
// by its close box ends its preview, and the keys of the dialog work while it plays.
#include "AudioEffectFixture.h"
#include "DialogScript.h"
#include "DocWiring.h"
#include "EffectModuleTable.h"
#include "GeneratorIds.h"
#include "RealInput.h"

using namespace fxtest;

namespace {

class GeneratorAudioTest : public AudioEffectTest {
protected:
    // An empty stereo 16-bit document at 48 kHz, its first track selected.
    void EmptyDocument()
    {
        NewDocument({2});
        ASSERT_EQ(S_OK, doc_->GetTrackSet()->SetFormat(16, static_cast<DWORD>(kRate)));
        Select({0}, 0, 0);
    }
    // The generator dialog once it is up, its sound length typed in; null before.
    static HWND DialogWithLength(const char* seconds)
    {
        HWND d = FindDialogWith(IDC_GENERATOR_LENGTH);
        if (!d)
            return nullptr;
        ::SetDlgItemTextA(d, IDC_GENERATOR_LENGTH, seconds);
        ::SendDlgItemMessageA(d, IDC_GENERATOR_LENGTH, EM_SETMODIFY, TRUE, 0);
        return d;
    }
};

TEST_F(GeneratorAudioTest, PreviewPlaysTheToneUntilStopIsPressed)
{
    EmptyDocument();
    std::string restored;
    bool okAfter = false;
    Script script({[&] {
        HWND d = DialogWithLength("20");
        if (!d)
            return false;
        WhilePlaying::Start(d, IDC_GENERATOR_PREVIEW, 1000.0);
        Click(d, IDC_GENERATOR_PREVIEW); // returns once the preview has ended
        restored = ItemText(d, IDC_GENERATOR_PREVIEW);
        okAfter = ::IsWindowEnabled(::GetDlgItem(d, IDOK)) != FALSE;
        Click(d, IDCANCEL);
        return true;
    }});
    ASSERT_EQ(S_OK, DocWiring::RunGeneratorDialog(GetEffectModuleEntry(25), doc_.get()));
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ("Sto&p", WhilePlaying::caption);
    EXPECT_FALSE(WhilePlaying::okEnabled) << "OK waits while the preview plays";
    EXPECT_NEAR(-6.0, WhilePlaying::heard, 0.5) << "the page's level";
    EXPECT_LT(WhilePlaying::afterStop, -50.0) << "Stop ends the sound";
    EXPECT_EQ("&Preview", restored);
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(boxes_.empty()) << "a stopped preview shows nothing: " << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(0, Steps()) << "a preview changes nothing";
}

TEST_F(GeneratorAudioTest, APreviewLeftToItsEndIsHeardWhole)
{
    EmptyDocument();
    rig::Capture& capture = rig::Capture::Get();
    LONGLONG from = 0, until = 0;
    Script script({[&] {
        HWND d = DialogWithLength("1");
        if (!d)
            return false;
        from = capture.Now();
        Click(d, IDC_GENERATOR_PREVIEW); // returns once the preview has ended
        until = capture.Now() + kRate / 2;
        capture.WaitFor(until, 5000);
        Click(d, IDCANCEL);
        return true;
    }});
    ASSERT_EQ(S_OK, DocWiring::RunGeneratorDialog(GetEffectModuleEntry(25), doc_.get()));
    EXPECT_FALSE(script.TimedOut());
    // A second of tone, less what every stream loses at its start; stopped as soon as the
    // stream ended, the output lost its last 0.2 s.
    const LONGLONG heard = rig::SoundingFrames(capture.Take(from, until), 0, 0.1);
    EXPECT_NEAR(double(kRate - rig::kStartLoss), double(heard), kRate * 0.025) << rig::CaptureLossNote(from, until);
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
}

// Alt+P, the mnemonic of "Sto&p", with the focus on the button as the click left it.
bool TypeAltP(HWND dialog)
{
    ::SetFocus(::GetDlgItem(dialog, IDC_GENERATOR_PREVIEW));
    kvtest::KeyStrokes().Alt('P').Send();
    return true;
}

// Closing the dialog by its close box while the preview plays: the dialog went, and the tone
// played on to the end of its length, with no button left to stop it.
TEST_F(GeneratorAudioTest, TheCloseBoxEndsThePreviewWithTheDialog)
{
    EmptyDocument();
    Script script({[&] {
        HWND d = DialogWithLength("8");
        if (!d)
            return false;
        GestureWhilePlaying::Start(d, ClickTheCloseBox, 1000.0);
        Click(d, IDC_GENERATOR_PREVIEW); // returns once the preview has ended
        return true;
    }});
    ASSERT_EQ(S_OK, DocWiring::RunGeneratorDialog(GetEffectModuleEntry(25), doc_.get()));
    EXPECT_FALSE(script.TimedOut());
    ASSERT_TRUE(GestureWhilePlaying::acted) << "the close box was found";
    EXPECT_NEAR(-6.0, GestureWhilePlaying::heard, 0.5);
    EXPECT_LT(GestureWhilePlaying::LevelAfter(), -50.0) << "the preview ended with the dialog";
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(0, Steps());
}

// While the preview played no key reached the dialog: Alt+P, Tab and Enter did nothing, and
// the tone played on to the end of its length.
TEST_F(GeneratorAudioTest, AltPStopsThePreview)
{
    EmptyDocument();
    std::string restored;
    bool stillOpen = false;
    Script script({[&] {
        HWND d = DialogWithLength("8");
        if (!d)
            return false;
        GestureWhilePlaying::Start(d, TypeAltP, 1000.0);
        Click(d, IDC_GENERATOR_PREVIEW); // returns once the preview has ended
        restored = ItemText(d, IDC_GENERATOR_PREVIEW);
        stillOpen = ::IsWindowVisible(d) != FALSE;
        Click(d, IDCANCEL);
        return true;
    }});
    ASSERT_EQ(S_OK, DocWiring::RunGeneratorDialog(GetEffectModuleEntry(25), doc_.get()));
    EXPECT_FALSE(script.TimedOut());
    ASSERT_TRUE(GestureWhilePlaying::acted);
    EXPECT_NEAR(-6.0, GestureWhilePlaying::heard, 0.5);
    EXPECT_LT(GestureWhilePlaying::LevelAfter(), -50.0) << "Alt+P stops the sound";
    EXPECT_EQ("&Preview", restored);
    EXPECT_TRUE(stillOpen) << "Stop keeps the dialog";
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
}

} // namespace

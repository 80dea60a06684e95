// The FFT equaliser dialog's Preview on the sound server's null sink: the tone is heard through
// the curve while the button reads "Sto&p" and the other controls wait, and pressing it stops
// the sound and gives the controls back.
#include "AudioEffectFixture.h"
#include "DialogScript.h"
#include "DocWiring.h"
#include "EffectModuleTable.h"
#include "FftEqDialog.h"
#include "FftEqIds.h"
#include "IEffectParameters.h"
#include "KvSEFFEQ.h"
#include "RealInput.h"

#include <algorithm>
#include <cmath>

using namespace fxtest;

namespace {

constexpr double kToneHz = 1000.0;

class FftEqAudioTest : public AudioEffectTest {
protected:
    // A stereo 16-bit document whose first track holds `seconds` of the tone at -12 dBFS, chosen.
    void ToneDocument(int seconds)
    {
        NewDocument({2});
        ASSERT_EQ(S_OK, doc_->GetTrackSet()->SetFormat(16, static_cast<DWORD>(kRate)));
        Fill16(0, rig::Tone(kToneHz, 0.25, seconds * kRate, 2));
        Select({0}, 0, 0);
    }
};

TEST_F(FftEqAudioTest, PreviewPlaysTheToneThroughTheCurveUntilStopIsPressed)
{
    ASSERT_NO_FATAL_FAILURE(ToneDocument(20));
    std::string restored;
    bool okAfter = false;
    Script script({[&] {
        HWND d = FindDialogWith(IDC_FFTEQ_TRACKS);
        if (!d)
            return false;
        // One point of the curve: 12 dB down at the tone.
        auto* dialog = dynamic_cast<CFftEqDialog*>(CWnd::FromHandlePermanent(d));
        ComRef<IEffectParameters> curve;
        dialog->Equalizer()->QueryInterface(__uuidof(IEffectParameters), curve.OutVoid());
        curve->SetParameter(7, 1);
        curve->SetParameter(8, kToneHz);
        curve->SetParameter(9, -12);
        WhilePlaying::Start(d, IDC_FFTEQ_PREVIEW, kToneHz);
        Click(d, IDC_FFTEQ_PREVIEW); // returns once the preview has ended
        restored = ItemText(d, IDC_FFTEQ_PREVIEW);
        okAfter = ::IsWindowEnabled(::GetDlgItem(d, IDOK)) != FALSE;
        Click(d, IDCANCEL);
        return true;
    }});
    ASSERT_EQ(S_OK, DocWiring::RunFftEqualizerDialog(GetEffectModuleEntry(7), doc_.get()));
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ("Sto&p", WhilePlaying::caption);
    EXPECT_FALSE(WhilePlaying::okEnabled) << "OK waits while the preview plays";
    EXPECT_NEAR(-24.0, WhilePlaying::heard, 1.0) << "the tone, 12 dB down";
    EXPECT_LT(WhilePlaying::afterStop, -50.0) << "Stop ends the sound";
    EXPECT_EQ("&Preview", restored);
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(0, Steps()) << "a preview changes nothing";
}

// Alt+P, the mnemonic of "Sto&p", with the focus on the button as the click left it.
bool TypeAltP(HWND dialog)
{
    ::SetFocus(::GetDlgItem(dialog, IDC_FFTEQ_PREVIEW));
    kvtest::KeyStrokes().Alt('P').Send();
    return true;
}

// The close box did nothing while the preview played: the dialog stayed and the tone went on.
// It ends the preview with the dialog, as in the effect and generator dialogs.
TEST_F(FftEqAudioTest, TheCloseBoxEndsThePreviewWithTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(ToneDocument(6));
    bool stillThere = true;
    Script script({[&] {
        HWND d = FindDialogWith(IDC_FFTEQ_TRACKS);
        if (!d)
            return false;
        GestureWhilePlaying::Start(d, ClickTheCloseBox, kToneHz);
        Click(d, IDC_FFTEQ_PREVIEW); // returns once the preview has ended
        stillThere = ::IsWindow(d) && ::IsWindowVisible(d);
        if (stillThere)
            Click(d, IDCANCEL);
        return true;
    }});
    ASSERT_EQ(S_OK, DocWiring::RunFftEqualizerDialog(GetEffectModuleEntry(7), doc_.get()));
    EXPECT_FALSE(script.TimedOut());
    ASSERT_TRUE(GestureWhilePlaying::acted) << "the close box was found";
    EXPECT_FALSE(stillThere) << "the dialog closed";
    EXPECT_LT(GestureWhilePlaying::LevelAfter(), -50.0) << "the preview ended with the dialog";
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(0, Steps());
}

// While the preview played no key reached the dialog: Alt+P (and Space on the focused Stop) did
// nothing, and the tone played on to its end.
TEST_F(FftEqAudioTest, AltPStopsThePreview)
{
    ASSERT_NO_FATAL_FAILURE(ToneDocument(6));
    std::string restored;
    bool stillOpen = false;
    Script script({[&] {
        HWND d = FindDialogWith(IDC_FFTEQ_TRACKS);
        if (!d)
            return false;
        GestureWhilePlaying::Start(d, TypeAltP, kToneHz);
        Click(d, IDC_FFTEQ_PREVIEW); // returns once the preview has ended
        restored = ItemText(d, IDC_FFTEQ_PREVIEW);
        stillOpen = ::IsWindowVisible(d) != FALSE;
        Click(d, IDCANCEL);
        return true;
    }});
    ASSERT_EQ(S_OK, DocWiring::RunFftEqualizerDialog(GetEffectModuleEntry(7), doc_.get()));
    EXPECT_FALSE(script.TimedOut());
    ASSERT_TRUE(GestureWhilePlaying::acted);
    EXPECT_LT(GestureWhilePlaying::LevelAfter(), -50.0) << "Alt+P stops the sound";
    EXPECT_EQ("&Preview", restored);
    EXPECT_TRUE(stillOpen) << "Stop keeps the dialog";
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
}

} // namespace

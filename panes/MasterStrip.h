// CMasterStrip: the mixer's master section: peak-hold labels, the grouping switch, the master
// fader with its dB label, channel names and the output meters.
#pragma once
#include "MixerCtrl.h"
#include "PanelElement.h"
#include "SliderElement.h"
#include "TextElement.h"

class CNyControlView;

class CMasterStrip : public CMixerCtrl {
public:
    // Indices of the master strip's parts, as passed to ApplyText, GetTipId and the part hooks;
    // kPartCount is their number.
    enum PartId { kPeakLeft, kPeakRight, kGrouping, kFader, kLevelText, kNameLeft, kNameRight, kPartCount };

    CMasterStrip(CMixerView* view, int image);

    void SetUp() override;
    void Refresh() override;
    void ApplyText(int part) override;
    void DrawContent(CDC* dc, const RECT& clip) override;
    UINT GetTipId(int part) override;
    void OnPartDrag(UINT flags, int x, int y) override;
    void OnPartDown(UINT flags, int x, int y) override;
    void OnPartUp(UINT flags, int x, int y) override;
    bool OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void CancelDrag() override;
    bool DrawMeters(CDC* dc, bool active) override;

    void ClearPeaks();
    void UpdateMasterLive();
    // `channel` is 0 or 1, the two entries of m_meters; the same holds for PeakText and PeakLabel.
    int MeterValue(int channel) const { return m_meters[channel]; }
    const std::string& PeakText(int channel) const { return m_peaks[channel].GetText(); }
    CTextElement& PeakLabel(int channel) { return m_peaks[channel]; }
    CSliderElement& Fader() { return m_fader; }
    CTextElement& LevelLabel() { return m_levelText; }

private:
    void RecordMasterVolume(int newVolume, int oldVolume, bool run);

    CSliderElement m_fader;
    CPanelElement m_grouping;
    CTextElement m_levelText;
    CTextElement m_peaks[2];
    CTextElement m_names[2];
    // The current bar value of each output meter. Both are 0 until a meter tick sets them.
    int m_meters[2] = {0, 0};
    // 10000 is 0 dB on the mixer's level scale.
    int m_volumeAtPress = 10000;
    // The number of output meters the strip draws, two by default.
    int m_meterChannels = 2;
};

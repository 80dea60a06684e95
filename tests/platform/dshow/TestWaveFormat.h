// The wave formats filter tests feed their graphs: plain or extensible, with the speaker layout a
// file of that many channels would carry.
#pragma once
#include "MediaType.h"

#include <mmreg.h>

namespace dshowtest {

inline DWORD SpeakerMask(WORD channels)
{
    static const DWORD masks[] = {0, SPEAKER_FRONT_CENTER, 0x3, 0x7, 0x33, 0x37, 0x3F};
    return channels < sizeof masks / sizeof masks[0] ? masks[channels] : 0;
}

inline WAVEFORMATEXTENSIBLE MakeWave(WORD tag, WORD bits, WORD channels, DWORD rate, bool extensible)
{
    WAVEFORMATEXTENSIBLE w{};
    w.Format.wFormatTag = tag;
    w.Format.nChannels = channels;
    w.Format.nSamplesPerSec = rate;
    w.Format.wBitsPerSample = bits;
    w.Format.nBlockAlign = WORD(channels * bits / 8);
    w.Format.nAvgBytesPerSec = rate * w.Format.nBlockAlign;
    if (extensible) {
        w.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        w.Format.cbSize = 22;
        w.Samples.wValidBitsPerSample = bits;
        w.dwChannelMask = SpeakerMask(channels);
        w.SubFormat = tag == WAVE_FORMAT_IEEE_FLOAT ? kExtensibleFloat : kExtensiblePcm;
    }
    return w;
}

} // namespace dshowtest

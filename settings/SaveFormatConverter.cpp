/*
 * A COM format converter that decides whether a document with a given rate, bit depth, format tag
 * and channel count can be saved as one of two writable kinds, and supplies the output settings
 * for it. SetFormat records the chosen kind code and either shares the caller's settings or makes
 * a WaveFormatSettings from Source; CreateSettings and GetDescription then work from those
 * settings. SetOutputChannels sets a mix channel count, which changes both Source's channel limit
 * and the check in CanConvert. The reserved methods all return E_NOTIMPL.
 */
#include "SaveFormatConverter.h"

#include "ComObject.h"
#include "ComRef.h"

#include <algorithm>

namespace {

// The two kind codes this converter writes; any other code makes SetFormat and CreateSettings fail
// with kErrFormatSettings.
constexpr LONG kKindAiff = 2;
constexpr LONG kKindWave = 3;
// The largest channel count a written file may have.
constexpr WORD kMaxFileChannels = 6;

bool Writes(LONG code)
{
    return code == kKindWave || code == kKindAiff;
}

class FormatConverter : public ComObject<IFormatConverter> {
public:
    FormatConverter(DWORD rate, WORD bits, WORD formatTag, WORD channels)
        : m_rate(rate), m_bits(bits), m_formatTag(formatTag), m_channels(channels)
    {
    }

    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
    STDMETHODIMP GetDescription(char* text, LONG size) override
    {
        if (!text || size < 1)
            return E_POINTER;
        // The buffer is emptied first, so without settings the description is an empty string; a
        // longer description is cut to size.
        text[0] = 0;
        if (WaveFormatSettings* settings = Current())
            lstrcpynA(text, settings->Describe().c_str(), size);
        return S_OK;
    }
    STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved8() override { return E_NOTIMPL; }
    STDMETHODIMP SetFormat(const char*, LONG code, IOutputFormatSettings* settings, WORD* value) override
    {
        // The bit depth is reported back through value even when the code is refused.
        if (value)
            *value = m_bits;
        // A refused code still becomes current and drops the settings, so CanConvert and
        // CreateSettings then refuse as well.
        if (!Writes(code)) {
            m_code = code;
            m_settings.Reset();
            return kErrFormatSettings;
        }
        // Settings passed in are shared and replace any held ones. Otherwise new settings are made
        // only when the code changed or none exist, so repeated calls with one code keep the
        // earlier choices.
        if (settings) {
            m_settings = ComRef<IOutputFormatSettings>::Share(settings);
        } else if (code != m_code || !m_settings) {
            m_settings = ComRef<IOutputFormatSettings>(WaveFormatSettings::Create(Source()));
            if (!m_settings)
                return E_OUTOFMEMORY;
        }
        m_code = code;
        return m_settings->SetFormat(code, m_bits, nullptr);
    }
    STDMETHODIMP SetOutputChannels(LONG channels) override
    {
        // Zero or less means no mix.
        m_mixChannels = channels;
        return S_OK;
    }
    STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved12() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved13() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved14() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved15() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved16() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved17() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved18() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved19() override { return E_NOTIMPL; }
    STDMETHODIMP CreateSettings(LONG flags, IOutputFormatSettings** settings) override
    {
        if (!settings)
            return E_POINTER;
        *settings = nullptr;
        if (!Writes(m_code))
            return kErrFormatSettings;
        // Held settings are copied through RenewCopy with the flags; without any, a fresh settings
        // object is made for the current code.
        if (m_settings)
            return m_settings->RenewCopy(flags, settings);
        WaveFormatSettings* made = WaveFormatSettings::Create(Source());
        if (!made)
            return E_OUTOFMEMORY;
        made->SetFormat(m_code, m_bits, nullptr);
        *settings = made;
        return S_OK;
    }
    STDMETHODIMP Reserved21() override { return E_NOTIMPL; }
    LONG STDMETHODCALLTYPE CanConvert() override
    {
        if (!Writes(m_code))
            return 0;
        // Without a mix every channel of every track goes into the file.
        const WORD channels = m_mixChannels > 0 ? WORD(m_mixChannels) : m_channels;
        // Example: a mix of 2 on a 10-channel document passes, while no mix on the same document
        // fails, since 10 exceeds 6.
        if (channels < 1 || channels > kMaxFileChannels || m_rate == 0)
            return 0;
        WaveFormatSettings* settings = Current();
        // When settings exist, their channel setting must be usable; without settings the answer
        // is 1.
        return settings && !settings->IsChannelSettingUsable() ? 0 : 1;
    }

private:
    // What a file of this document holds when nothing is chosen: a mix has its own channels.
    OutputSource Source() const
    {
        OutputSource source;
        source.samplesPerSec = m_rate;
        source.bitsPerSample = m_bits;
        source.formatTag = m_formatTag;
        const WORD limit = m_mixChannels > 0 ? WORD(m_mixChannels) : kMaxFileChannels;
        // Example: 8 channels with no mix give min(8, 6) = 6; 3 channels with a mix of 6 give 3,
        // which is then raised to 6.
        source.channels = std::min(m_channels, limit);
        // The mix is written as mono, stereo or all six channels; three to five become the
        // whole layout, and the description says so.
        if (m_mixChannels > 0 && source.channels != 1 && source.channels != 2 && source.channels != 6)
            source.channels = limit;
        return source;
    }
    WaveFormatSettings* Current() { return static_cast<WaveFormatSettings*>(m_settings.Get()); }

    DWORD m_rate;
    WORD m_bits;
    WORD m_formatTag;
    WORD m_channels;
    // -1 until SetFormat runs, so CreateSettings and CanConvert refuse before any format has been
    // chosen.
    LONG m_code = -1;
    LONG m_mixChannels = 0;
    ComRef<IOutputFormatSettings> m_settings;
};

} // namespace

IFormatConverter* CreateFormatConverter(DWORD samplesPerSec, WORD bitsPerSample, WORD formatTag, WORD totalChannels)
{
    return ComObject<IFormatConverter>::Create<FormatConverter>(samplesPerSec, bitsPerSample, formatTag, totalChannels);
}

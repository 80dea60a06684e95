/*
 * Builds the program-wide default settings record from the entries of the "Settings" section. The
 * record starts zeroed with its size set, and each value read is checked against the range or
 * choices the document accepts; anything outside them falls back to a fixed default. The overload
 * without a reader opens one on kSettingsSection and passes it to the other.
 */
#include "DocumentRecords.h"

#include "Settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A value outside lo..hi reads as the fallback.
int Within(int value, int lo, int hi, int fallback)
{
    // Both bounds are inclusive: with 2000..192000 and fallback 44100, a value of 192000 is kept
    // and 192001 reads as 44100.
    return value < lo || value > hi ? fallback : value;
}

} // namespace

DocumentSettings ReadDefaultDocumentSettings()
{
    SettingsReader reader(kSettingsSection);
    return ReadDefaultDocumentSettings(reader);
}

DocumentSettings ReadDefaultDocumentSettings(SettingsReader& reader)
{
    auto ReadInt = [&reader](const char* entry) { return reader.IntDefault(entry); };
    DocumentSettings s;
    // Zeroing first leaves every field not set below at zero, including timeZoom, the carried
    // fields and space.
    memset(&s, 0, sizeof(s));
    s.size = sizeof(DocumentSettings);
    s.amplitudeZoom = 4;
    s.viewOptions = kViewOptionTimeRuler | kViewOptionHeader;
    if (ReadInt("ShowVolEnv"))
        s.viewOptions |= kViewOptionVolumeEnv;
    if (ReadInt("ShowPanEnvLR"))
        s.viewOptions |= kViewOptionPanEnv;

    int unit = ReadInt("Unit");
    // A Unit entry of 0 takes the default unit instead.
    s.rulerUnit = unit ? static_cast<uint32_t>(unit) : 0x80101u;
    std::string frames;
    reader.StringDefault("UnitFrames", &frames);
    double rate = atof(frames.c_str());
    // atof gives 0 for text it cannot read, which fails the range test, so an empty or unreadable
    // "UnitFrames" reads as 30.
    s.frameRate = rate > 0.0 && rate <= 1000.0 ? rate : 30.0;

    s.samplesPerSec = static_cast<uint32_t>(Within(ReadInt("DefaultSamplesPerSec"), 2000, 192000, 44100));
    int bits = ReadInt("DefaultBitsPerSample");
    // Only the widths a document can hold; 12 or 28 would make no engine format.
    if (bits != 8 && bits != 16 && bits != 20 && bits != 24 && bits != 32)
        bits = 16;
    // 20 and 24 bits are held in 32-bit samples: a setting of 24 leaves bitsPerSample 32 and
    // validBits 24, while 16 leaves validBits at 0 from the memset.
    if (bits == 20 || bits == 24) {
        s.validBits = static_cast<uint16_t>(bits);
        bits = 32;
    }
    s.bitsPerSample = static_cast<uint16_t>(bits);
    s.documentType = ReadInt("DefaultDocumentType") == 1 ? 1 : 0;
    s.recordChannels = ReadInt("DefaultRecChannels") == 2 ? 2 : 1;
    s.peakIndicate = ReadInt("PeakIndicate") == 1 ? 1 : 0;
    s.previewLength = static_cast<uint8_t>(Within(ReadInt("PreviewLength"), 1, 10, 3));
    s.waveShowMode = ReadInt("WaveShowMode") == 1 ? 1 : 0;
    int channels = ReadInt("DefaultDataChannels");
    s.dataChannels = static_cast<uint16_t>(channels == 2 || channels == 6 ? channels : 1);
    // The automation and mouse-edit values are stored as read, without any range check.
    s.readAutomation = static_cast<uint32_t>(ReadInt("ReadAutomation"));
    s.writeAutomation = static_cast<uint32_t>(ReadInt("WriteAutomation"));
    s.mouseEdit = static_cast<uint32_t>(ReadInt("EnableMouseEdit"));
    return s;
}

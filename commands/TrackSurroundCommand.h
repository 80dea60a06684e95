// "tracksurround": sets where a track sits in a 5.1 mix: its speaker (mask 4 centre, 8 LFE,
// 0 placed by its pans), its front-rear pan and its centre and LFE levels. Do keeps what the
// track had for Undo, also when the command is replayed from the journal.
#pragma once
#include "CommandDocument.h"
#include "RecordedCommand.h"

#include "KsMultiTrack.h"

#include <cstdint>

struct TrackSurround {
    uint32_t speakerMask = 0;
    float frontRear = 0.0f;
    float centre = 1.0f;
    float lfe = 1.0f;

    // The track's settings; failing reads are thrown.
    static TrackSurround Of(IMtTrack* track);
    // Sets them on the track; a refused value is thrown.
    void ApplyTo(IMtTrack* track) const;
    bool operator==(const TrackSurround& other) const;
    bool operator!=(const TrackSurround& other) const { return !(*this == other); }
};
static_assert(sizeof(TrackSurround) == 16, "stored whole, without padding");

class TrackSurroundCommand : public RecordedCommand<TrackSurroundCommand> {
public:
    static constexpr const char* kTypeName = "tracksurround";
    static constexpr uint16_t kRecordSize = 280;
    static constexpr auto Fields()
    {
        return Layout(&Self::m_document, {kRecordSize}, Value<int32_t, &Self::m_trackIndex>(260),
                      Value<TrackSurround, &Self::m_new>(264));
    }

    TrackSurroundCommand() = default;
    TrackSurroundCommand(const char* name, CommandDocument* document, int trackIndex, const TrackSurround& settings)
        : RecordedCommand(name), m_document(document), m_trackIndex(trackIndex), m_new(settings)
    {
    }

    STDMETHODIMP Do() override;
    STDMETHODIMP Redo() override { return Apply(m_new); }
    STDMETHODIMP Undo() override { return Apply(m_old); }
    STDMETHODIMP OnLoaded() override { return Do(); }

private:
    HRESULT Apply(const TrackSurround& settings);

    CommandDocument* m_document = nullptr;
    int m_trackIndex = -1;
    TrackSurround m_new;
    TrackSurround m_old;
};

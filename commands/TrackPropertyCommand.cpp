/*
 * Captures and reapplies one track's label, group record, start offset, level, pan and mute, so
 * that a property change can be done, undone and replayed from its record. Capture reads the label
 * through the document and the rest through the track, holding levels in fixed form. Apply
 * compares such a record with the track and writes only what differs. TrackPropertyCommand keeps
 * two records: InitFromSource fills level, pan and group of the new one from a copied track, Do
 * captures the old one and completes the new from it, and Redo and Undo apply the new or the old.
 * On loading, GetProperties captures both records before the stored bytes overwrite them.
 */
#include "TrackCommands.h"

#include "CommandSupport.h"
#include "OperationEdge.h"

#include <cmath>

// Example: 0.75 gives 7500, and 0.00006 gives 0.6, which rounds to 1 instead of being cut to 0.
int32_t LevelToFixed(float level)
{
    // Rounded to the nearest: a level read back from its fixed form gives the same fixed form.
    return static_cast<int32_t>(std::lround(static_cast<double>(level) * 10000.0));
}

namespace {

// Throws E_POINTER when the index is negative, when there is no document or track set, or when the
// set hands back no track. A failing GetTrack is thrown with its own code.
ComRef<IMtTrack> TrackOf(CommandDocument* document, int index)
{
    ComRef<IMtTrack> track;
    if (index >= 0 && document && document->GetTrackSet())
        ThrowIfFailed(document->GetTrackSet()->GetTrack(index, track.Out()));
    if (!track)
        throw CKvSSException(E_POINTER);
    return track;
}

struct TrackValues {
    MtGroupRecord group{};
    LONGLONG start = 0;
    int32_t level = 0;
    int32_t pan = 0;
    uint32_t mute = 0;
};

// Level and pan come back in LevelToFixed's form, and any nonzero mute flag becomes 1, so each
// field compares directly with a record's. The first failing read is thrown, and no partial values
// are returned.
TrackValues ReadValues(IMtTrack* track)
{
    TrackValues v;
    ThrowIfFailed(track->GetGroupRecord(&v.group));
    ThrowIfFailed(track->GetStartOffset(&v.start));
    float level = 0, pan = 0;
    ThrowIfFailed(track->GetVolume(&level));
    ThrowIfFailed(track->GetPan(&pan));
    v.level = LevelToFixed(level);
    v.pan = LevelToFixed(pan);
    LONG mute = 0;
    ThrowIfFailed(track->TestFlag(kMtFlagMute, &mute));
    v.mute = mute ? 1 : 0;
    return v;
}

} // namespace

void TrackPropertyRecord::Capture(CommandDocument* doc, int index)
{
    document = doc;
    trackIndex = index;
    // Cleared first, so nothing of an earlier capture remains in the label when GetTrackLabel
    // fills less.
    label = LabelRecord{};
    doc->GetTrackLabel(index, &label);
    // A missing or unreadable track throws here, after document, index and label are already set,
    // leaving group, offset, level, pan and mute as they were.
    TrackValues v = ReadValues(TrackOf(doc, index).Get());
    group = v.group;
    startOffset = v.start;
    level = v.level;
    pan = v.pan;
    mute = v.mute;
}

bool TrackPropertyRecord::Apply(bool testOnly)
{
    LabelRecord current{};
    // stored tells whether the track has a label of its own; with testOnly, Apply returns at the
    // first difference found.
    bool stored = document->GetTrackLabel(trackIndex, &current);
    bool differs = false;
    // A record without an id holds the default name of a track that had no label: the
    // track has none again, whatever default name is made up meanwhile.
    bool labelDiffers =
        label.id == 0 ? stored : !stored || std::strncmp(current.name, label.name, sizeof label.name) != 0;
    if (labelDiffers) {
        if (testOnly)
            return true;
        // A record without an id removes whatever label the track has now.
        if (label.id == 0) {
            document->RemoveLabel(current);
        } else {
            LabelRecord kept = label;
            document->SetTrackLabel(kept);
        }
        differs = true;
    }
    // A label written above stays written when a read or write below throws: the catch ends at the
    // first failure and returns whether anything changed before it.
    try {
        ComRef<IMtTrack> track = TrackOf(document, trackIndex);
        TrackValues v = ReadValues(track.Get());
        // The group record is compared byte for byte as a whole, so any differing member writes
        // the whole record.
        if (std::memcmp(&v.group, &group, sizeof group) != 0) {
            if (testOnly)
                return true;
            ThrowIfFailed(track->SetGroupRecord(&group));
            differs = true;
        }
        if (v.start != startOffset) {
            if (testOnly)
                return true;
            ThrowIfFailed(track->SetStartOffset(startOffset));
            differs = true;
        }
        if (v.level != level) {
            if (testOnly)
                return true;
            // Example: a stored 7500 is set as 0.75, which reads back as 7500, so a second Apply
            // finds no difference.
            ThrowIfFailed(track->SetVolume(static_cast<float>(level * 0.0001)));
            differs = true;
        }
        if (v.pan != pan) {
            if (testOnly)
                return true;
            ThrowIfFailed(track->SetPan(static_cast<float>(pan * 0.0001)));
            differs = true;
        }
        if (v.mute != mute) {
            if (testOnly)
                return true;
            // The mute flag through the document, so that solo and the group follow.
            document->SetTrackMute(trackIndex, mute ? TRUE : FALSE);
            differs = true;
        }
    } catch (const CKvSSException&) {
    }
    return differs;
}

void TrackPropertyRecord::Persist(uint8_t* block) const
{
    static_assert(Fields().Sound(), "every field inside the record, over no other");
    Fields().Put(*this, block);
}

void TrackPropertyRecord::Restore(const uint8_t* block)
{
    Fields().Get(*this, block);
}

HRESULT TrackPropertyCommand::InitFromSource(int trackIndex, IUnknown* source, bool sameDocument)
{
    // A clip hands out its source track, and any other source must itself be a track, else
    // E_NOINTERFACE is returned. Only level, pan and group are taken here.
    return RunAtEdge([&] {
        ComRef<IMtTrack> track;
        if (ComRef<IMtClip> clip = QueryCom<IMtClip>(source))
            ThrowIfFailed(clip->GetSourceTrack(track.Out()));
        else
            track = QueryCom<IMtTrack>(source);
        if (!track)
            throw CKvSSException(E_NOINTERFACE);
        TrackValues v = ReadValues(track.Get());
        m_new.level = v.level;
        m_new.pan = v.pan;
        m_new.group = v.group;
        m_trackIndex = trackIndex;
        m_keepGroupNumber = !sameDocument;
        return S_OK;
    });
}

HRESULT TrackPropertyCommand::Do()
{
    return RunAtEdge([&] {
        m_old.Capture(m_document, m_trackIndex);
        // The new record is rebuilt from a fresh capture of the track, so its label, start offset
        // and mute stay as the track has them. Only the three values from InitFromSource replace
        // them.
        TrackPropertyRecord given = m_new;
        m_new = m_old;
        m_new.level = given.level;
        m_new.pan = given.pan;
        m_new.group = given.group;
        // group.group is the group number. When the source came from another document, the track
        // keeps its own number.
        if (m_keepGroupNumber)
            m_new.group.group = m_old.group.group;
        // Redo runs inside this edge. A capture that throws leaves m_new as InitFromSource gave
        // it.
        return Redo();
    });
}

HRESULT TrackPropertyCommand::Redo()
{
    return RunAtEdge([&] {
        // Apply's result is ignored: finding nothing to change still succeeds, and failures after
        // the label are swallowed inside Apply.
        m_new.Apply(false);
        return S_OK;
    });
}

HRESULT TrackPropertyCommand::Undo()
{
    return RunAtEdge([&] {
        m_old.Apply(false);
        return S_OK;
    });
}

void TrackPropertyCommand::PutProperties(uint8_t* at) const
{
    m_new.Persist(at);
    m_old.Persist(at + TrackPropertyRecord::kPersistedSize);
}

void TrackPropertyCommand::GetProperties(const uint8_t* at)
{
    // The stored fields are what counts; a track not there yet leaves the rest zero.
    for (TrackPropertyRecord* record : {&m_new, &m_old}) {
        try {
            // Capturing sets each record's document and track index, which Apply needs and the
            // stored bytes do not hold. A failing capture is dropped, and the Restore calls that
            // follow still run.
            record->Capture(m_document, m_trackIndex);
        } catch (const CKvSSException&) {
        }
    }
    m_new.Restore(at);
    m_old.Restore(at + TrackPropertyRecord::kPersistedSize);
}

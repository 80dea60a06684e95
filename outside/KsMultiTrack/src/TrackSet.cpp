/*
 * Keeps an ordered list of reference-counted tracks behind one mutex, along with the set's sample
 * format, channel limit, master volume, loop and selection ranges and automation flags. Changes to
 * set-wide settings are pushed down into every track. Tracks enter through InsertTrack or
 * AttachTrack, which give them an id unique within the set and copy the set's settings into them;
 * they leave through DetachTrack or the destructor, which clear their in-set flag. Index, id and
 * track pointer are converted into one another by linear search. Mix readers are built from a
 * snapshot taken under the lock.
 */
#include "TrackSet.h"

#include "ItemList.h"
#include "MixReader.h"
#include "Resample.h"

#include "KvSSException.h"

#include <algorithm>
#include <cmath>

using Guard = std::lock_guard<std::mutex>;

// Clearing the in-set flag lets a track that outlives this set be attached elsewhere, since
// AttachTrack refuses any track still flagged as in a set.
CTrackSet::~CTrackSet()
{
    for (const ComRef<CTrack>& t : m_tracks)
        t->SetInSet(false);
}

CTrack* CTrackSet::At(LONG index) const
{
    // An out-of-range index gives nullptr rather than an error; callers turn that into
    // kMtErrNoTrack. With three tracks, both 3 and -1 give nullptr.
    if (index < 0 || index >= static_cast<LONG>(m_tracks.size()))
        return nullptr;
    return m_tracks[static_cast<size_t>(index)].Get();
}

// Matches by pointer identity and returns end() when the track is absent; the caller must hold
// m_lock.
std::vector<ComRef<CTrack>>::const_iterator CTrackSet::FindTrack(const CTrack* track) const
{
    return std::find_if(m_tracks.begin(), m_tracks.end(),
                        [track](const ComRef<CTrack>& t) { return t.Get() == track; });
}

LONG CTrackSet::NewId()
{
    // Post-increment hands out the current value and then advances. AttachTrack moves m_nextId
    // past any id it keeps, so later ids do not collide with it.
    return m_nextId++;
}

// Caller must hold m_lock. This is the latest end among tracks that have content, so empty tracks
// are ignored wherever they sit. For example, ends of 1000 and 4000 plus an empty track at 9000
// give 4000; no tracks give 0.
LONGLONG CTrackSet::LengthLocked() const
{
    LONGLONG length = 0;
    for (const ComRef<CTrack>& t : m_tracks)
        if (t->ContentLength() > 0)
            length = std::max(length, t->End());
    return length;
}

// Takes m_lock itself, so it must not be called with the lock already held. The range is ordered
// here: a range stored as (500, 200) is snapshotted as 200..500.
CTrackSet::MixSnapshot CTrackSet::SnapshotForMix(bool allTracks) const
{
    MixSnapshot s;
    Guard guard(m_lock);
    for (const ComRef<CTrack>& t : m_tracks)
        if (allTracks || t->Marked())
            s.tracks.push_back(t->Snapshot());
    s.format = m_format;
    s.master = m_master;
    s.readAutomation = m_readAutomation != 0;
    s.rangeStart = std::min(m_rangeStart, m_rangeEnd);
    s.rangeEnd = std::max(m_rangeStart, m_rangeEnd);
    s.length = LengthLocked();
    return s;
}

STDMETHODIMP CTrackSet::SetWriteAutomation(LONG on)
{
    Guard guard(m_lock);
    // Stored so that tracks inserted or attached later pick up the same flag.
    m_writeAutomation = on;
    for (const ComRef<CTrack>& t : m_tracks)
        t->SetFlag(kMtFlagWriteEnvelopes, on);
    return S_OK;
}

STDMETHODIMP CTrackSet::SetFormat(WORD bitsPerSample, DWORD samplesPerSec)
{
    // Validation happens before the lock, so a refused format changes nothing. This only relabels
    // the format, whereas ConvertFormat resamples the sound.
    if (!IsValidBits(bitsPerSample) || samplesPerSec < kMtMinRate || samplesPerSec > kMtMaxRate)
        return kMtErrFormatNotSupported;
    Guard guard(m_lock);
    m_format.bits = bitsPerSample;
    m_format.rate = samplesPerSec;
    for (const ComRef<CTrack>& t : m_tracks)
        t->SetFormatFromSet(samplesPerSec, bitsPerSample);
    return S_OK;
}

STDMETHODIMP CTrackSet::ConvertFormat(WORD bitsPerSample, DWORD samplesPerSec)
{
    if (!IsValidBits(bitsPerSample) || samplesPerSec < kMtMinRate || samplesPerSec > kMtMaxRate)
        return kMtErrFormatNotSupported;
    try {
        Guard guard(m_lock);
        // With an unchanged rate no resampling happens, so a change of bits alone only relabels,
        // as SetFormat does.
        if (samplesPerSec != m_format.rate) {
            // Build every track's new sound first, so that a failure changes nothing.
            const double factor = static_cast<double>(samplesPerSec) / m_format.rate;
            std::vector<ContentPtr> converted;
            for (const ComRef<CTrack>& t : m_tracks) {
                TrackSnapshot s = t->Snapshot();
                MtFormat to = s.format;
                to.rate = samplesPerSec;
                to.bits = bitsPerSample;
                converted.push_back(ResampleContent(*s.content, s.format, to));
            }
            // converted[i] lines up with m_tracks[i] because the list cannot change while the lock
            // is held.
            for (size_t i = 0; i < m_tracks.size(); ++i) {
                CTrack* t = m_tracks[i].Get();
                LONGLONG start = 0;
                t->GetStartOffset(&start);
                t->ReplaceContent(converted[i], static_cast<LONGLONG>(std::floor(start * factor)));
                t->ScaleEnvelopes(factor);
            }
            // The selection range is scaled with the same factor and floor as the track offsets.
            m_rangeStart = static_cast<LONGLONG>(std::floor(m_rangeStart * factor));
            m_rangeEnd = static_cast<LONGLONG>(std::floor(m_rangeEnd * factor));
        }
        m_format.bits = bitsPerSample;
        m_format.rate = samplesPerSec;
        for (const ComRef<CTrack>& t : m_tracks)
            t->SetFormatFromSet(samplesPerSec, bitsPerSample);
        return S_OK;
    } catch (const CKvSSException& e) {
        return e.m_hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// The first argument is ignored. *track is nulled first so that every failure leaves it null. An
// index of -1 appends; 0 to size inserts before that position.
STDMETHODIMP CTrackSet::InsertTrack(DWORD, WORD channels, IMtTrack** track, LONG index)
{
    if (track)
        *track = nullptr;
    if (channels < 1)
        return E_INVALIDARG;
    Guard guard(m_lock);
    if (channels > m_channelLimit)
        return kMtErrChannelLimit;
    if (index < -1 || index > static_cast<LONG>(m_tracks.size()))
        return E_INVALIDARG;
    ComRef<CTrack> t(ComObject<IMtTrack>::Create<CTrack>(channels, m_format));
    if (!t)
        return E_OUTOFMEMORY;
    t->SetId(NewId());
    t->SetInSet(true);
    t->SetFlag(kMtFlagWriteEnvelopes, m_writeAutomation);
    t->SetChannelLimit(m_channelLimit);
    // Inserting copies the reference into the list; Detach then gives the local reference to the
    // caller, so both hold one.
    m_tracks.insert(index < 0 ? m_tracks.end() : m_tracks.begin() + index, t);
    if (track)
        *track = t.Detach();
    return S_OK;
}

STDMETHODIMP CTrackSet::AttachTrack(IMtTrack* track, LONG index)
{
    // A pointer that does not resolve to a CTrack is rejected before the lock is taken.
    ComRef<CTrack> t = TrackOf(track);
    if (!t)
        return E_INVALIDARG;
    Guard guard(m_lock);
    // A track already in this set or another one is refused.
    if (t->InSet())
        return kMtErrNotInSet;
    if (index < -1 || index > static_cast<LONG>(m_tracks.size()))
        return E_INVALIDARG;
    if (t->Channels() > m_channelLimit)
        return kMtErrChannelLimit;
    // A returning track keeps its id; a copy (id 0) or a clash gets a new one.
    LONG id = t->Id();
    // Suppose the set holds ids 1, 2 and 5 with m_nextId at 6. Attaching id 5 clashes and gets 6;
    // attaching id 9 keeps 9 and raises m_nextId to 10; id 0 always gets a fresh id.
    bool clash = id <= 0 ||
                 std::any_of(m_tracks.begin(), m_tracks.end(), [id](const ComRef<CTrack>& o) { return o->Id() == id; });
    if (clash)
        t->SetId(NewId());
    else
        m_nextId = std::max(m_nextId, id + 1);
    t->SetInSet(true);
    t->SetFlag(kMtFlagWriteEnvelopes, m_writeAutomation);
    t->SetChannelLimit(m_channelLimit);
    // The attached track is relabelled to the set's format, not resampled.
    t->SetFormatFromSet(m_format.rate, m_format.bits);
    m_tracks.insert(index < 0 ? m_tracks.end() : m_tracks.begin() + index, std::move(t));
    return S_OK;
}

// `to` is a position in the list after removal. [A,B,C] with from 0 and to 2 erases to [B,C], then
// inserts to give [B,C,A].
STDMETHODIMP CTrackSet::MoveTrack(LONG from, LONG to)
{
    Guard guard(m_lock);
    LONG n = static_cast<LONG>(m_tracks.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        return E_INVALIDARG;
    ComRef<CTrack> t = std::move(m_tracks[static_cast<size_t>(from)]);
    m_tracks.erase(m_tracks.begin() + from);
    m_tracks.insert(m_tracks.begin() + to, std::move(t));
    return S_OK;
}

STDMETHODIMP CTrackSet::DetachTrack(IMtTrack* track)
{
    ComRef<CTrack> t = TrackOf(track);
    if (!t)
        return E_INVALIDARG;
    Guard guard(m_lock);
    // The local reference keeps the track alive after erase, so the flag calls below act on a live
    // object.
    auto it = FindTrack(t.Get());
    if (it == m_tracks.end())
        return kMtErrNotInSet;
    m_tracks.erase(it);
    t->SetInSet(false);
    // Unmarking means a track attached again later is not mixed as marked by mistake.
    t->SetMarked(false);
    return S_OK;
}

STDMETHODIMP CTrackSet::GetTrackList(IMtItemList** list)
{
    if (!list)
        return E_POINTER;
    *list = nullptr;
    // The list is created before taking the lock; items follow the set's order and carry each
    // track's id.
    CItemList* l = ComObject<IMtItemList>::Create<CItemList>();
    if (!l)
        return E_OUTOFMEMORY;
    Guard guard(m_lock);
    for (const ComRef<CTrack>& t : m_tracks)
        l->AddItem(static_cast<IMtTrack*>(t.Get()), t->Id());
    *list = l;
    return S_OK;
}

STDMETHODIMP CTrackSet::GetTrack(LONG index, IMtTrack** track)
{
    if (!track)
        return E_POINTER;
    Guard guard(m_lock);
    *track = ComRef<CTrack>::Share(At(index)).Detach();
    return *track ? S_OK : kMtErrNoTrack;
}

STDMETHODIMP CTrackSet::GetTrackCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    Guard guard(m_lock);
    *count = static_cast<LONG>(m_tracks.size());
    return S_OK;
}

STDMETHODIMP CTrackSet::GetBitsPerSample(WORD* bits)
{
    return ReadUnderLock(m_lock, m_format.bits, bits);
}

// This overload gives the content length; the one-argument GetLength further down gives the
// selection width.
STDMETHODIMP CTrackSet::GetLength(LONGLONG* length, DWORD)
{
    if (!length)
        return E_POINTER;
    Guard guard(m_lock);
    *length = LengthLocked();
    return S_OK;
}

STDMETHODIMP CTrackSet::GetSamplesPerSec(DWORD* rate)
{
    return ReadUnderLock(m_lock, m_format.rate, rate);
}

STDMETHODIMP CTrackSet::GetChannelLimit(LONG* limit)
{
    return ReadUnderLock(m_lock, m_channelLimit, limit);
}

STDMETHODIMP CTrackSet::SetChannelLimit(LONG limit)
{
    // Only 2 and 6 are accepted, and the new limit is pushed into every track.
    if (limit != 2 && limit != 6)
        return E_INVALIDARG;
    Guard guard(m_lock);
    m_channelLimit = limit;
    for (const ComRef<CTrack>& t : m_tracks)
        t->SetChannelLimit(limit);
    return S_OK;
}

STDMETHODIMP CTrackSet::GetRecordChannels(WORD* channels)
{
    return ReadUnderLock(m_lock, m_recordChannels, channels);
}

STDMETHODIMP CTrackSet::SetRecordChannels(WORD channels)
{
    // Not checked against the channel limit: the document checks armed tracks itself, and
    // sets this value before and apart from the limit.
    if (channels != 1 && channels != 2 && channels != 6)
        return E_INVALIDARG;
    // Accepts 1, 2 or 6 channels.
    return WriteUnderLock(m_lock, m_recordChannels, channels);
}

STDMETHODIMP CTrackSet::GetLoopRange(LONGLONG* start, LONGLONG* end)
{
    if (!start || !end)
        return E_POINTER;
    Guard guard(m_lock);
    *start = m_loopStart;
    *end = m_loopEnd;
    return S_OK;
}

STDMETHODIMP CTrackSet::SetLoopRange(const LONGLONG* start, const LONGLONG* end)
{
    if (!start || !end)
        return E_POINTER;
    Guard guard(m_lock);
    // The loop range is ordered on the way in, whereas SetRange stores its values as given and
    // readers order them.
    m_loopStart = std::min(*start, *end);
    m_loopEnd = std::max(*start, *end);
    return S_OK;
}

STDMETHODIMP CTrackSet::GetMasterVolume(float* volume)
{
    return ReadUnderLock(m_lock, m_master, volume);
}

STDMETHODIMP CTrackSet::SetMasterVolume(float volume)
{
    // NaN, infinities and negative values are refused; zero and values above 1 are accepted.
    if (!std::isfinite(volume) || volume < 0.0f)
        return E_INVALIDARG;
    return WriteUnderLock(m_lock, m_master, volume);
}

STDMETHODIMP CTrackSet::GetTrackById(LONG id, IMtTrack** track)
{
    if (!track)
        return E_POINTER;
    *track = nullptr;
    Guard guard(m_lock);
    for (const ComRef<CTrack>& t : m_tracks)
        if (t->Id() == id) {
            *track = ComRef<CTrack>::Share(t.Get()).Detach();
            return S_OK;
        }
    return kMtErrNoTrack;
}

STDMETHODIMP CTrackSet::TrackIndexToId(LONG index, LONG* id)
{
    if (!id)
        return E_POINTER;
    // -1 (no track) passes through, so that records naming no track convert both ways.
    if (index == -1) {
        *id = -1;
        return S_OK;
    }
    Guard guard(m_lock);
    CTrack* t = At(index);
    *id = t ? t->Id() : -1;
    return t ? S_OK : kMtErrNoTrack;
}

STDMETHODIMP CTrackSet::GetTrackIndex(IMtTrack* track, LONG* index)
{
    if (!index)
        return E_POINTER;
    *index = -1;
    ComRef<CTrack> t = TrackOf(track);
    if (!t)
        return E_INVALIDARG;
    Guard guard(m_lock);
    auto it = FindTrack(t.Get());
    if (it == m_tracks.end())
        return kMtErrNoTrack;
    *index = static_cast<LONG>(it - m_tracks.begin());
    return S_OK;
}

STDMETHODIMP CTrackSet::TrackIdToIndex(LONG id, LONG* index)
{
    if (!index)
        return E_POINTER;
    *index = -1;
    // Maps -1 to -1 with S_OK, mirroring TrackIndexToId.
    if (id == -1)
        return S_OK;
    Guard guard(m_lock);
    for (size_t i = 0; i < m_tracks.size(); ++i)
        if (m_tracks[i]->Id() == id) {
            *index = static_cast<LONG>(i);
            return S_OK;
        }
    return kMtErrNoTrack;
}

STDMETHODIMP CTrackSet::CreateMixReader(DWORD outputChannels, DWORD flags, IMtMixReader** reader)
{
    if (!reader)
        return E_POINTER;
    *reader = nullptr;
    // Only 1, 2 or 6 output channels are accepted.
    if (outputChannels != 1 && outputChannels != 2 && outputChannels != 6)
        return E_INVALIDARG;
    try {
        // SnapshotForMix takes and releases the lock, so the reader is built without holding it.
        MixSnapshot snapshot = SnapshotForMix((flags & kMtMixAllTracks) != 0);
        // If both flags are set, kMtMixNoAutomation wins; if neither is set, the set's own
        // read-automation setting stays.
        if (flags & kMtMixNoAutomation)
            snapshot.readAutomation = false;
        else if (flags & kMtMixAutomation)
            snapshot.readAutomation = true;
        *reader = CreateMixReaderFor(std::move(snapshot), static_cast<int>(outputChannels));
        return *reader ? S_OK : E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CTrackSet::IsTrackMarked(LONG index, LONG* marked)
{
    if (!marked)
        return E_POINTER;
    Guard guard(m_lock);
    CTrack* t = At(index);
    *marked = t && t->Marked() ? 1 : 0;
    return t ? S_OK : kMtErrNoTrack;
}

STDMETHODIMP CTrackSet::SetAllTracks(LONG flag)
{
    Guard guard(m_lock);
    for (const ComRef<CTrack>& t : m_tracks)
        t->SetMarked(flag != 0);
    return S_OK;
}

STDMETHODIMP CTrackSet::SelectTrack(LONG index, LONG flag)
{
    Guard guard(m_lock);
    CTrack* t = At(index);
    if (!t)
        return kMtErrNoTrack;
    t->SetMarked(flag != 0);
    return S_OK;
}

STDMETHODIMP CTrackSet::GetRange(LONGLONG* start, LONGLONG* end)
{
    if (!start || !end)
        return E_POINTER;
    Guard guard(m_lock);
    *start = m_rangeStart;
    *end = m_rangeEnd;
    return S_OK;
}

STDMETHODIMP CTrackSet::SetRange(LONGLONG start, LONGLONG end)
{
    Guard guard(m_lock);
    // Stored unordered, so start may exceed end; GetLength and SnapshotForMix cope with either
    // order.
    m_rangeStart = start;
    m_rangeEnd = end;
    return S_OK;
}

STDMETHODIMP CTrackSet::GetLength(LONGLONG* length)
{
    if (!length)
        return E_POINTER;
    Guard guard(m_lock);
    *length = m_rangeEnd >= m_rangeStart ? m_rangeEnd - m_rangeStart : m_rangeStart - m_rangeEnd;
    return S_OK;
}

STDMETHODIMP CTrackSet::GetMarkedCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    Guard guard(m_lock);
    *count = static_cast<LONG>(
        std::count_if(m_tracks.begin(), m_tracks.end(), [](const ComRef<CTrack>& t) { return t->Marked(); }));
    return S_OK;
}

// Channel commands' checks, the track edits of the view's drags (move, copy, delete), the
// mono/stereo switch of an empty track and the test whether a save needs a mixdown.
#include "MultiTrackDoc.h"

#include "CopyTrackCommand.h"
#include "DeleteTrackCommand.h"
#include "DocCommandIds.h"
#include "DocCommandSupport.h"
#include "DocMixdown.h"
#include "MarkCommands.h"
#include "MixdownCheck.h"
#include "MoveTrackCommand.h"
#include "TransactionCommand.h"
#include "ViewGeometry.h"

using namespace doccmd;

namespace {

// A mono track may be added as a new row only while rows stay within six.
constexpr int kChannelLimit = 6;

// The values of an envelope kind the mix uses: its points while automation is read and it
// has some, else its constant value.
bool ReadEnvelopeValues(IMtTrack* track, LONG kind, bool automation, std::vector<float>* values)
{
    // The constant is read first, so a track without automation, or whose envelope has no points,
    // yields one value. Any failed read returns false, which marks the track unreadable in
    // NeedsNewerFormat.
    ComRef<IMtEnvelopeSet> set = QueryCom<IMtEnvelopeSet>(track);
    float constant = 0.0f;
    if (!set || FAILED(set->GetValue(kind, &constant)))
        return false;
    values->assign(1, constant);
    if (!automation)
        return true;
    ComRef<IMtEnvelope> envelope;
    LONG count = 0;
    if (FAILED(set->GetEnvelope(kind, envelope.Out())) || !envelope || FAILED(envelope->GetCount(&count)))
        return false;
    if (count == 0)
        return true;
    ComRef<IMtEnvelopePointEnum> points;
    if (FAILED(envelope->EnumPoints(points.Out())) || !points)
        return false;
    // Points replace the constant: an envelope with three points gives three values and no
    // constant.
    values->clear();
    points->Reset();
    MtEnvelopePointItem point{};
    // Any result other than S_OK ends the enumeration.
    while (points->Next(&point) == S_OK)
        values->push_back(point.value);
    return true;
}

} // namespace

BOOL CNyMultiTrackDoc::CheckChannelCommand(int id)
{
    // More than one selected track is refused with a message. With none selected, track 0 is the
    // target.
    int target = -1;
    for (int i = 0, n = GetTrackCount(); i < n; ++i) {
        if (!m_selection->IsTrackSelectedAt(i))
            continue;
        if (target >= 0) {
            AfxMessageBox(LoadResourceText(IDS_SEVERAL_TRACKS).c_str(), MB_OK);
            return FALSE;
        }
        target = i;
    }
    if (target < 0)
        target = 0;
    if (!CheckWholeTracksWarn(IDS_CMD_EFFECT))
        return FALSE;
    const int channels = GetTrackChannels(target);
    // Id 1122 needs a mono target and room for one more row. Rows come from the view, or from the
    // total channels without one; for example, 6 rows plus 1 exceeds 6 and is refused. Ids 1123
    // and 1124 need a stereo target, and other ids pass with only the whole-track check.
    if (id == 1122) {
        if (channels != 1) {
            AfxMessageBox(LoadResourceText(IDS_CHANNELS_MISMATCH).c_str(), MB_OK);
            return FALSE;
        }
        ViewGeometry* view = GetMultiTrackView();
        int rows = view ? view->GetRowCount() : static_cast<int>(GetTotalChannels());
        if (rows + 1 > kChannelLimit) {
            AfxMessageBox(FormatText(IDS_CHANNEL_LIMIT, kChannelLimit).c_str(), MB_OK);
            return FALSE;
        }
    } else if ((id == 1123 || id == 1124) && channels != 2) {
        AfxMessageBox(LoadResourceText(IDS_CHANNELS_MISMATCH).c_str(), MB_OK);
        return FALSE;
    }
    return TRUE;
}

namespace {

// Move and Copy report failure only by their answer.
template <class Command>
BOOL RunTrackDrag(CNyMultiTrackDoc* document, UINT nameId, int from, int to)
{
    // Without a history nothing runs. The modified flag is synced only after Do succeeds.
    ICommandHistory* history = document->GetHistory();
    if (!history)
        return FALSE;
    ComRef<IEditCommand> command = MakeCommand<Command>(LoadResourceText(nameId).c_str(), document, from, to);
    if (!command || FAILED(history->Do(command.Get(), TRUE)))
        return FALSE;
    document->SyncModifiedWithHistory();
    return TRUE;
}

} // namespace

BOOL CNyMultiTrackDoc::MoveTrack(int from, int to)
{
    return RunTrackDrag<MoveTrackCommand>(this, IDS_CMD_MOVE_TRACK, from, to);
}

BOOL CNyMultiTrackDoc::CopyTrack(int from, int to)
{
    return RunTrackDrag<CopyTrackCommand>(this, IDS_CMD_COPY_TRACK, from, to);
}

BOOL CNyMultiTrackDoc::DeleteTrack(int index)
{
    if (!m_history)
        return FALSE;
    // The deletion and the removal of each label on the track go into one transaction, so one undo
    // brings back both.
    ComRef<IEditCommand> transaction = MakeCommand<TransactionCommand>(LoadResourceText(IDS_CMD_DELETE_TRACK).c_str());
    // Unlike move and copy, deletion throws on a missing transaction and on a failed Do.
    if (!transaction)
        throw CKvSSException(E_OUTOFMEMORY);
    Append(transaction.Get(), MakeCommand<DeleteTrackCommand>(nullptr, this, index).Get());
    std::vector<LabelRecord> labels;
    m_labels.FindInRange(index, labels, -1, -1, -1);
    for (const LabelRecord& label : labels)
        Append(transaction.Get(), MakeCommand<DelMarkCommand>(nullptr, this, label.id).Get());
    ThrowIfFailed(m_history->Do(transaction.Get(), TRUE));
    // The track may have been the only soloed one: the others play again.
    ApplySolo();
    SyncModifiedWithHistory();
    return TRUE;
}

BOOL CNyMultiTrackDoc::NeedsNewerFormat(int fileType)
{
    MixLevels levels;
    // Without an engine no mixdown is needed.
    levels.multichannel = m_settings.documentType == 1;
    if (!m_engine)
        return FALSE;
    // The answers of these two reads are not checked: automation stays 0 when its read fails, and
    // then only constants are compared.
    m_engine->GetMasterVolume(&levels.master);
    LONG automation = 0;
    m_engine->GetReadAutomation(&automation);
    for (int i = 0, n = GetTrackCount(); i < n; ++i) {
        MixTrackLevels t;
        IMtTrack* track = GetTrack(i);
        // A track is readable only when volume, pan and both envelopes were read. Its channel
        // count is recorded either way.
        t.readable = track && SUCCEEDED(track->GetVolume(&t.volume)) && SUCCEEDED(track->GetPan(&t.pan)) &&
                     ReadEnvelopeValues(track, kMtEnvLevel, automation != 0, &t.levelValues) &&
                     ReadEnvelopeValues(track, kMtEnvPan, automation != 0, &t.panValues);
        t.channels = GetTrackChannels(i);
        levels.tracks.push_back(t);
    }
    return NeedsMixdown(levels, fileType) ? TRUE : FALSE;
}

BOOL CNyMultiTrackDoc::IsTrackStereo(int index)
{
    IMtTrack* track = GetTrack(index);
    WORD channels = 0;
    // Any count above one counts as stereo, so a six-channel track answers TRUE.
    return track && SUCCEEDED(track->GetChannels(&channels)) && channels > 1;
}

void CNyMultiTrackDoc::SetTrackStereo(int index, BOOL stereo)
{
    // Only an empty track (length 0) of at most two channels changes, with the transport idle and
    // a history present.
    if (IsTransportBusy() || GetTrackExtent(index, 0) != 0 || GetTrackChannels(index) > 2 || !m_history)
        return;
    const WORD channels = stereo ? 2 : 1;
    if (GetTrackChannels(index) == channels)
        return;
    // The selected indices are saved so that the same tracks are selected again after the
    // replacement.
    std::vector<int> selected;
    for (int i = 0, n = GetTrackCount(); i < n; ++i)
        if (m_selection->IsTrackSelectedAt(i))
            selected.push_back(i);
    // Recorded as a replacement of the track, so that a replayed journal follows the document.
    ComRef<IEditCommand> transaction = MakeCommand<TransactionCommand>(LoadResourceText(IDS_CMD_PROPERTIES).c_str());
    try {
        if (!transaction)
            throw CKvSSException(E_OUTOFMEMORY);
        ReplaceTrackCarrying(this, transaction.Get(), index, channels, nullptr);
        ThrowIfFailed(m_history->Add(transaction.Get(), TRUE));
    } catch (const CKvSSException& e) {
        // On any thrown failure the transaction is taken back unless the history recorded it, and
        // the error is shown. The sync and the selection restore below run in both cases.
        TakeBackUnlessRecorded(m_history.Get(), transaction.Get());
        ShowError(e.m_hr);
    }
    SyncModifiedWithHistory();
    // Index -1 clears every track's selection before the saved indices are reapplied.
    m_selection->SetTrackSelected(-1, FALSE);
    for (int i : selected)
        m_selection->SetTrackSelected(i, TRUE);
    RefreshController();
}

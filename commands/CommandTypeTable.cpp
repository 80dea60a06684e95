// Every command type of the program by its saved type name. A type whose class is not
// built yet keeps its name reserved with a null create function.
#include "ClipCommands.h"
#include "ClipboardCommands.h"
#include "EnvelopeCommands.h"
#include "FileCommands.h"
#include "MarkCommands.h"
#include "TrackCommands.h"
#include "CommandRegistry.h"
#include "TransactionCommand.h"

#include "ChangeCutoffFreqParamCommand.h"
#include "ChangeMasterVolumeCommand.h"
#include "ChangeMixingParamCommand.h"
#include "ChangePropertyCommand.h"
#include "CopyTrackCommand.h"
#include "CrossfadeCommand.h"
#include "DeleteTrackCommand.h"
#include "FadeInOutCommand.h"
#include "MoveTrackCommand.h"
#include "OffsetTrackCommand.h"
#include "RemoveTrackCommand.h"
#include "ResampleCommand.h"
#include "RefreshPeakCommand.h"
#include "SelectionGroupCommand.h"
#include "SplitTrackCommand.h"
#include "TrackSurroundCommand.h"
#include "TrimCommand.h"

namespace {

// Pairs the type name written in saved records with the function that creates a command of that
// type.
struct CommandTypeEntry {
    const char* name;
    CreateCommandFn create;
};

// The position of each entry is its index for CommandTypeName, so inserting an entry in the middle
// shifts the index of every entry after it. Each name appears once, and
// RegisterBuiltInCommandTypes registers them in this order. A type with no entry here is not
// registered by RegisterBuiltInCommandTypes.
const CommandTypeEntry kBuiltInTypes[] = {
    {"insertclip", CreateCommandOf<InsertClipCommand>},
    {"deleteclip", CreateCommandOf<DeleteClipCommand>},
    {"trimclip", CreateCommandOf<TrimClipCommand>},
    {"createclip", CreateCommandOf<CreateClipCommand>},
    {"mergeclip", CreateCommandOf<MergeClipCommand>},
    {"editsample", CreateCommandOf<EditSampleCommand>},
    {"copy", CreateCommandOf<CopyCommand>},
    {"cut", CreateCommandOf<CutCommand>},
    {"delete", CreateCommandOf<DeleteCommand>},
    {"drop", CreateCommandOf<DropCommand>},
    {"paste", CreateCommandOf<PasteCommand>},
    {"openfile", CreateCommandOf<OpenFileCommand>},
    {"insertfile", CreateCommandOf<InsertFileCommand>},
    {"importfile", CreateCommandOf<ImportFileCommand>},
    {"recording", CreateCommandOf<RecordingCommand>},
    {"insertenvelopepoint", CreateCommandOf<InsertEnvelopePointCommand>},
    {"deleteenvelopepoint", CreateCommandOf<DeleteEnvelopePointCommand>},
    {"moveenvelopepoint", CreateCommandOf<MoveEnvelopePointCommand>},
    {"insertenveloperange", CreateCommandOf<InsertEnvelopeRangeCommand>},
    {"deleteenveloperange", CreateCommandOf<DeleteEnvelopeRangeCommand>},
    {"deleteclearenvelope", CreateCommandOf<DeleteClearEnvelopeCommand>},
    {"addmark", CreateCommandOf<AddMarkCommand>},
    {"addmarks", CreateCommandOf<AddMarksCommand>},
    {"delmark", CreateCommandOf<DelMarkCommand>},
    {"modmark", CreateCommandOf<ModMarkCommand>},
    {"addloop", CreateCommandOf<AddLoopCommand>},
    {"addmarkinfo", CreateCommandOf<AddMarkInfoCommand>},
    {"mergefile", CreateCommandOf<MergeFileCommand>},
    {"effectfile", CreateCommandOf<EffectFileCommand>},
    {"inserttrack", CreateCommandOf<InsertTrackCommand>},
    {"appendtrack", CreateCommandOf<AppendTrackCommand>},
    {"trackproperty", CreateCommandOf<TrackPropertyCommand>},
    {"changeproperty", CreateCommandOf<ChangePropertyCommand>},
    {"changemastervolume", CreateCommandOf<ChangeMasterVolumeCommand>},
    {"removetrack", CreateCommandOf<RemoveTrackCommand>},
    {"resample", CreateCommandOf<ResampleCommand>},
    {"splittrack", CreateCommandOf<SplitTrackCommand>},
    {"copytrack", CreateCommandOf<CopyTrackCommand>},
    {"deletetrack", CreateCommandOf<DeleteTrackCommand>},
    {"movetrack", CreateCommandOf<MoveTrackCommand>},
    {"offsettrack", CreateCommandOf<OffsetTrackCommand>},
    {"changemixingparam", CreateCommandOf<ChangeMixingParamCommand>},
    {"changecutofffreqparam", CreateCommandOf<ChangeCutoffFreqParamCommand>},
    {"refreshpeak", CreateCommandOf<RefreshPeakCommand>},
    {"trim", CreateCommandOf<TrimCommand>},
    {"crossfade", CreateCommandOf<CrossfadeCommand>},
    {"crossfades", CreateCommandOf<CrossfadesCommand>},
    {"fadeinout", CreateCommandOf<FadeInOutCommand>},
    {"fadeinouts", CreateCommandOf<FadeInOutsCommand>},
    {"transaction", CreateCommandOf<TransactionCommand>},
    {"tracksurround", CreateCommandOf<TrackSurroundCommand>},
};

// Taken from the array's size, so adding or removing an entry changes the count with no other
// edit; with the entries shown it is 51.
constexpr size_t kBuiltInCount = sizeof(kBuiltInTypes) / sizeof(kBuiltInTypes[0]);

} // namespace

// The number of built-in types the table holds, whether or not they have been registered yet.
size_t CommandTypeCount()
{
    return kBuiltInCount;
}

// An index of kBuiltInCount or more returns null instead of reading past the table, so a caller
// can loop up to CommandTypeCount or until it gets null.
const char* CommandTypeName(size_t index)
{
    return index < kBuiltInCount ? kBuiltInTypes[index].name : nullptr;
}

// Hands every table entry to RegisterCommandType in table order. What a second call, or a name
// that is already registered, does is decided by RegisterCommandType.
void RegisterBuiltInCommandTypes()
{
    // Each entry passes its create function as it stands; every entry shown uses a CreateCommandOf
    // instance for its class.
    for (const CommandTypeEntry& entry : kBuiltInTypes)
        RegisterCommandType(entry.name, entry.create);
}

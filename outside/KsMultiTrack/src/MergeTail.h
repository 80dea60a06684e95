// The tail of a merge: the sound an item brings past the span it replaces, mixed into what
// already lies there.
#pragma once
#include "Content.h"

// Frames [from, from + frames) of under and [addedFrom, addedFrom + frames) of added, summed,
// in format (its channels and storage), as a new data file of the engine's temporary folder
// that the engine owns. Written a block at a time: a delay's echoes may run for minutes.
// Throws CKvSSException on file failures.
ItemDataPtr MixIntoFile(const Content& under, LONGLONG from, const Content& added, LONGLONG addedFrom, LONGLONG frames,
                        const MtFormat& format);

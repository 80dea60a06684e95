// A mark of all tracks (shown in the time ruler) as the label table takes it.
#pragma once
#include "LabelRecord.h"

#include <cstdint>
#include <cstdio>

namespace kvtest {

inline LabelRecord AllTracksLabel(int32_t kind, int64_t start, int64_t end, const char* name)
{
    LabelRecord r{};
    r.kind = kind;
    r.trackId = -1;
    r.start = start;
    r.end = end;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

} // namespace kvtest

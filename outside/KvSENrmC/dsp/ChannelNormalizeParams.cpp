/*
 * One parameter: peak level, -40 to 0 dBFS, default -1.
 */
#include "ChannelNormalizeParams.h"

namespace fx {
const fxkit::ParamInfo kChannelNormalizeParams[1] = {{L"Peak &level", L"dBFS", -40, 0, -1, 2, nullptr}};
}

// ProgressRecord: the record of the progress message WM_USER + 10 (0x40A), sent (never posted)
// with the code in wParam (1 open, 2 update, 3 update while cancelling, 4 end after success,
// 5 after an error, 6 after a failure or cancel) and the record's address in lParam. The
// sender zeroes it, then fills it; the receiver reads it while the sender waits and answers
// through cancel. Senders and receivers live in separate modules: the layout is fixed to the
// byte.
#pragma once
#include <windows.h>

#include <cstddef>

struct ProgressRecord {
    LONG value;      // percent done, 0..100
    char text[320];  // the operation's title
    LONG cancel;     // 0 when sent; the receiver sets it to stop
    LONG flags;      // bit 0 hides the Cancel button; receivers read no other bit
    LONG closeValue; // for codes 4 to 6
};
static_assert(sizeof(ProgressRecord) == 336, "the progress record is 336 bytes");
static_assert(offsetof(ProgressRecord, value) == 0 && offsetof(ProgressRecord, text) == 4 &&
                  offsetof(ProgressRecord, cancel) == 324 && offsetof(ProgressRecord, flags) == 328 &&
                  offsetof(ProgressRecord, closeValue) == 332,
              "the receivers read the fields at these offsets");

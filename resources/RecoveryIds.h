// String ids of the recovery of a killed session's work.
#pragma once

#define IDS_RECORD_STEP 21028
#define IDS_RECOVERED_IN_PART 26100
#define IDS_NOT_RECOVERED 26101
#define IDS_TAKES_NOT_RECOVERED 26102
#define IDS_LAST_EDIT_TORN 26103

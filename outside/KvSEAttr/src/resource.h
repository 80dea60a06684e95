// Resource ids of KvSEAttr.dll.
#pragma once
// Dialog 100, controls from 1001 and strings from 2001 occupy separate id ranges.
#define IDD_ATTRIBUTE_PAGE 100
#define IDC_SAMPLE_RATE 1001
#define IDC_BITS 1002
#define IDC_PRECISION 1003
#define IDS_PAGE_TITLE 2001
#define IDS_BAD_RATE 2002
#define IDS_BAD_PRECISION 2003

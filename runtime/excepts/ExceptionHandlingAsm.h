// Offsets that ExceptionHandling.S uses to lay out VR_Throw's code segment
// and its class; ExceptionHandling.cpp checks them against the declared
// layouts.
#pragma once

#define EH_CODESEGMENT_SIZE 40
#define EH_TD_TAG_OFFSET 0x08
#define EH_TD_TAG_CLASS 3
#define EH_TD_METAINFO_OFFSET 0x18
#define EH_CLASS_TD_SIZE 0x130
#define EH_SITE_KIND_SHIFT 14

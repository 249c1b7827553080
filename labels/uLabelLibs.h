#pragma once
// The libraries only a label needs, loaded when a label first needs them: CUPS (what a
// SATO label's queue says of itself) and zint (a Code 39 bar code). The station starts
// without them, and one that never prints such a label never loads them. Their
// headers give the calls' types; the calls are found in the library at first use.
#include <cups/cups.h>
#include <zint.h>

#include <QString>

#define VORN_LIBRARY_CALL(name) decltype(&::name) name = nullptr

struct TCupsCalls {
    VORN_LIBRARY_CALL(httpAssembleURIf);
    VORN_LIBRARY_CALL(ippPort);
    VORN_LIBRARY_CALL(ippNewRequest);
    VORN_LIBRARY_CALL(ippAddString);
    VORN_LIBRARY_CALL(ippAddStrings);
    VORN_LIBRARY_CALL(cupsDoRequest);
    VORN_LIBRARY_CALL(cupsLastErrorString);
    VORN_LIBRARY_CALL(ippGetStatusCode);
    VORN_LIBRARY_CALL(ippDelete);
    VORN_LIBRARY_CALL(ippFindAttribute);
    VORN_LIBRARY_CALL(ippGetResolution);
    VORN_LIBRARY_CALL(ippGetCount);
    VORN_LIBRARY_CALL(ippGetString);
};

struct TZintCalls {
    VORN_LIBRARY_CALL(ZBarcode_Create);
    VORN_LIBRARY_CALL(ZBarcode_Delete);
    VORN_LIBRARY_CALL(ZBarcode_Encode);
    VORN_LIBRARY_CALL(ZBarcode_Buffer_Vector);
};

#undef VORN_LIBRARY_CALL

// The calls, loaded on the first use and kept; nothing, with why in `why`, when the
// library (or a call in it) is not there.
const TCupsCalls* CupsCalls(QString* why = nullptr);
const TZintCalls* ZintCalls(QString* why = nullptr);

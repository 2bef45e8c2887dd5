// Finale's exported API as this plug-in calls it: one list of every function with its result
// and arguments. The last argument is always a 32-bit stamp (the API stamp, or a record's
// version stamp for the record functions). The host stand-in implements the same list, so the
// two sides cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace fx {

// Results the plug-in reads as 16-bit values are declared as such; the host widens nothing.
using Result16 = std::uint16_t;
using Stamp = std::uint32_t;

// The header of an entry frame as Finale hands it out: staff, measure and layer of the frame,
// and its entry records (146 bytes each) and tuplet table (40-byte elements), both owned by the
// host. It holds pointers, so it is a struct; packed to 2 so that on the 32-bit build every
// field sits at the host's offset.
#pragma pack(push, 2)
struct EntryFrame {
    std::uint16_t staffList;
    std::uint16_t slot;
    std::uint16_t hostField4;
    std::uint16_t measure;
    std::uint16_t layerIndex;
    std::uint16_t readOnly;
    std::uint16_t hostField12;
    std::uint8_t* entries;
    std::int16_t entryCount;
    std::uint8_t* tuplets;
    std::int16_t tupletCount;
};
#pragma pack(pop)

constexpr int EntryRecordSize = 146;
constexpr int TupletElementSize = 40;

#if defined(__i386__) || defined(_M_IX86)
static_assert(offsetof(EntryFrame, measure) == 6);
static_assert(offsetof(EntryFrame, readOnly) == 10);
static_assert(offsetof(EntryFrame, entries) == 14);
static_assert(offsetof(EntryFrame, entryCount) == 18);
static_assert(offsetof(EntryFrame, tuplets) == 20);
static_assert(offsetof(EntryFrame, tupletCount) == 24);
#endif

using Frame = EntryFrame;

// The dialog procedure handed to FX_Dialog: the fifth argument is the user data given to it.
using DialogProcedure = std::int32_t(FXAPI*)(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam, void* userData);

}  // namespace fx

// X(name, result, (parameters), (argument names)) for every Finale function the plug-in uses.
#define ZK_FINALE_FUNCTIONS(X) \
    X(FX_LoadEData, fx::Result16, \
      (std::uint32_t tag, void* keys, void* buffer, std::int32_t* size, fx::Stamp stamp), \
      (tag, keys, buffer, size, stamp)) \
    X(FX_SaveEData, fx::Result16, \
      (std::uint32_t tag, void* keys, const void* buffer, std::int32_t size, fx::Stamp stamp), \
      (tag, keys, buffer, size, stamp)) \
    X(FX_CreateEData, fx::Result16, \
      (std::uint32_t tag, void* keys, const void* buffer, std::int32_t size, fx::Stamp stamp), \
      (tag, keys, buffer, size, stamp)) \
    X(FX_DeleteEData, fx::Result16, (std::uint32_t tag, void* keys, fx::Stamp stamp), \
      (tag, keys, stamp)) \
    X(FX_NextEData, fx::Result16, \
      (std::uint32_t tag, void* keys, void* buffer, std::int32_t* size, fx::Stamp stamp), \
      (tag, keys, buffer, size, stamp)) \
    X(FX_LoadTGF, fx::Frame*, \
      (std::int32_t staffList, std::int16_t slot, std::int16_t measure, std::int16_t layerIndex, \
       std::int16_t loadFlag, fx::Stamp stamp), \
      (staffList, slot, measure, layerIndex, loadFlag, stamp)) \
    X(FX_SaveTGF, fx::Result16, (fx::Frame * frame, fx::Stamp stamp), (frame, stamp)) \
    X(FX_FreeTGF, fx::Result16, (fx::Frame * frame, fx::Stamp stamp), (frame, stamp)) \
    X(FX_InsertEXENTRY, fx::Result16, \
      (fx::Frame * frame, std::int32_t index, std::int32_t count, fx::Stamp stamp), \
      (frame, index, count, stamp)) \
    X(FX_DeleteEXENTRY, fx::Result16, \
      (fx::Frame * frame, std::int32_t index, std::int32_t count, fx::Stamp stamp), \
      (frame, index, count, stamp)) \
    X(FX_SlotToInst, std::int16_t, (std::int16_t slot, std::int32_t staffList, fx::Stamp stamp), \
      (slot, staffList, stamp)) \
    X(FX_InstToSlot, std::int16_t, \
      (std::int16_t staffID, std::int32_t staffList, fx::Stamp stamp), \
      (staffID, staffList, stamp)) \
    X(FX_GetMaxLayers, std::int16_t, (fx::Stamp stamp), (stamp)) \
    X(FX_GetShowLayer, std::int16_t, (std::int16_t layerIndex, fx::Stamp stamp), \
      (layerIndex, stamp)) \
    X(FX_GetCurERegions, fx::Result16, \
      (std::uint32_t * unused, void* regionA, void* regionB, fx::Stamp stamp), \
      (unused, regionA, regionB, stamp)) \
    X(FX_SetCurERegion, fx::Result16, (const void* region, fx::Stamp stamp), (region, stamp)) \
    X(FX_RedrawMusic, fx::Result16, (const void* region, fx::Stamp stamp), (region, stamp)) \
    X(FX_CopyCutMusic, std::uint32_t, (const void* request, std::int32_t mode, fx::Stamp stamp), \
      (request, mode, stamp)) \
    X(FX_InsertMergeMusic, fx::Result16, \
      (std::uint32_t token, const void* request, std::int32_t mode, fx::Stamp stamp), \
      (token, request, mode, stamp)) \
    X(FX_DisposeFinClipFileToken, fx::Result16, (std::uint32_t token, fx::Stamp stamp), \
      (token, stamp)) \
    X(FX_ExecuteMenuItem, fx::Result16, (std::int32_t command, fx::Stamp stamp), (command, stamp)) \
    X(FX_NoteToMidi, std::int16_t, \
      (const void* noteRecord, std::uint16_t keyWord, fx::Stamp stamp), \
      (noteRecord, keyWord, stamp)) \
    X(FX_MidiNoteToString, fx::Result16, \
      (std::int16_t midiKey, char* buffer, std::int32_t bufferSize, std::int32_t flag, \
       fx::Stamp stamp), \
      (midiKey, buffer, bufferSize, flag, stamp)) \
    X(FX_GetEntryMetrics2009a, fx::Result16, \
      (std::int16_t staffID, std::int16_t measure, std::int32_t entryNumber, void* buffer, \
       std::int32_t reserved, std::int32_t refresh, fx::Stamp stamp), \
      (staffID, measure, entryNumber, buffer, reserved, refresh, stamp)) \
    X(FX_GetEntryMetrics2014, fx::Result16, \
      (std::int16_t staffID, std::int16_t measure, std::int32_t entryNumber, void* buffer, \
       std::int32_t reserved, std::int32_t refresh, fx::Stamp stamp), \
      (staffID, measure, entryNumber, buffer, reserved, refresh, stamp)) \
    X(FX_FreeEntryMetrics, fx::Result16, (void* buffer, fx::Stamp stamp), (buffer, stamp)) \
    X(FX_GetPercMapRefData, fx::Result16, \
      (std::int32_t mapNumber, void* pathBuffer, char* nameBuffer, std::int32_t nameSize, \
       fx::Stamp stamp), \
      (mapNumber, pathBuffer, nameBuffer, nameSize, stamp)) \
    X(FX_GetCurrentEnigmaDocument, std::int16_t, (fx::Stamp stamp), (stamp)) \
    X(FX_GetCurrentWindow, HWND, (fx::Stamp stamp), (stamp)) \
    X(FX_GetCurrentPartID, std::int32_t, (fx::Stamp stamp), (stamp)) \
    X(FX_SetCurrentPartID, fx::Result16, (std::int32_t partID, fx::Stamp stamp), (partID, stamp)) \
    X(FX_GetNextPartID, std::int32_t, (std::int32_t partID, fx::Stamp stamp), (partID, stamp)) \
    X(FX_GetFinalePath, fx::Result16, (std::int32_t pathKind, void* buffer, fx::Stamp stamp), \
      (pathKind, buffer, stamp)) \
    X(FX_StartFinaleEdit, fx::Result16, (const char* name, fx::Stamp stamp), (name, stamp)) \
    X(FX_StartFinaleEdit_UTF16, fx::Result16, (const WCHAR* name, fx::Stamp stamp), (name, stamp)) \
    X(FX_EndFinaleEdit, fx::Result16, (fx::Stamp stamp), (stamp)) \
    X(FX_CancelFinaleEdit, fx::Result16, (fx::Stamp stamp), (stamp)) \
    X(FX_Dialog, std::int32_t, \
      (std::int32_t templateID, fx::DialogProcedure procedure, HWND owner, std::int32_t reserved, \
       void* userData, fx::Stamp stamp), \
      (templateID, procedure, owner, reserved, userData, stamp)) \
    X(FX_EndDialog, fx::Result16, (HWND dialog, fx::Stamp stamp), (dialog, stamp)) \
    X(FX_EnableDlgItem, fx::Result16, \
      (HWND dialog, std::int32_t item, std::int32_t enable, fx::Stamp stamp), \
      (dialog, item, enable, stamp)) \
    X(FX_GetDlgItemVal, std::int32_t, \
      (HWND dialog, std::int32_t item, std::int32_t kind, fx::Stamp stamp), \
      (dialog, item, kind, stamp)) \
    X(FX_SetDlgItemVal, fx::Result16, \
      (HWND dialog, std::int32_t item, std::int32_t kind, std::int32_t value, fx::Stamp stamp), \
      (dialog, item, kind, value, stamp)) \
    X(FX_GetDlgItemUser, std::int32_t, (HWND dialog, std::int32_t item, fx::Stamp stamp), \
      (dialog, item, stamp)) \
    X(FX_SetDlgItemUser, fx::Result16, \
      (HWND dialog, std::int32_t item, std::int32_t value, fx::Stamp stamp), \
      (dialog, item, value, stamp)) \
    X(FX_GetDlgString, fx::Result16, \
      (HWND dialog, std::int32_t item, char* buffer, std::int32_t maximum, fx::Stamp stamp), \
      (dialog, item, buffer, maximum, stamp)) \
    X(FX_GetDlgString_UTF16, fx::Result16, \
      (HWND dialog, std::int32_t item, WCHAR * buffer, std::int32_t maximum, fx::Stamp stamp), \
      (dialog, item, buffer, maximum, stamp)) \
    X(FX_SetDlgString, fx::Result16, \
      (HWND dialog, std::int32_t item, const char* text, fx::Stamp stamp), \
      (dialog, item, text, stamp)) \
    X(FX_SetDlgString_UTF16, fx::Result16, \
      (HWND dialog, std::int32_t item, const WCHAR* text, fx::Stamp stamp), \
      (dialog, item, text, stamp))

namespace fx {

// The pointer type of each function, e.g. fx::FX_LoadEData_Function.
#define ZK_FINALE_FUNCTION_TYPE(name, result, parameters, arguments) \
    using name##_Function = result(FXAPI*) parameters;
ZK_FINALE_FUNCTIONS(ZK_FINALE_FUNCTION_TYPE)
#undef ZK_FINALE_FUNCTION_TYPE

}  // namespace fx

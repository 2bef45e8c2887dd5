// The FX_ functions the stand-in implements, with exactly the signatures of the plug-in's
// function list. On Windows FINALE.EXE exports them by their undecorated names; elsewhere they
// are registered under "FINALE.EXE" in the module registry. Functions of the list that are not
// here are missing, as in a Finale that lacks them.
#pragma once

#include <cstdint>

#include "shell/finaleapi.h"

#if defined(_WIN32)
// A definition that sees the declaration below first inherits the export attribute and need not
// repeat it.
#define ZK_HOST_EXPORT __declspec(dllexport)
#else
#define ZK_HOST_EXPORT
#endif

// Applies X to each name with nothing between the expansions, so X has to supply its own comma or
// semicolon. A function added here needs a declaration below, and the other way round; this header
// does not tie the two together.
#define ZK_HOST_FUNCTIONS(X) \
    X(FX_LoadEData) \
    X(FX_SaveEData) \
    X(FX_CreateEData) \
    X(FX_DeleteEData) \
    X(FX_NextEData) \
    X(FX_LoadTGF) \
    X(FX_SaveTGF) \
    X(FX_FreeTGF) \
    X(FX_InsertEXENTRY) \
    X(FX_DeleteEXENTRY) \
    X(FX_SlotToInst) \
    X(FX_InstToSlot) \
    X(FX_GetMaxLayers) \
    X(FX_GetShowLayer) \
    X(FX_GetCurERegions) \
    X(FX_SetCurERegion) \
    X(FX_RedrawMusic) \
    X(FX_CopyCutMusic) \
    X(FX_InsertMergeMusic) \
    X(FX_DisposeFinClipFileToken) \
    X(FX_ExecuteMenuItem) \
    X(FX_GetCurrentPartID) \
    X(FX_SetCurrentPartID) \
    X(FX_GetNextPartID) \
    X(FX_NoteToMidi) \
    X(FX_MidiNoteToString) \
    X(FX_GetEntryMetrics2009a) \
    X(FX_GetEntryMetrics2014) \
    X(FX_FreeEntryMetrics) \
    X(FX_GetCurrentEnigmaDocument) \
    X(FX_GetFinalePath) \
    X(FX_GetPercMapRefData) \
    X(FX_StartFinaleEdit) \
    X(FX_StartFinaleEdit_UTF16) \
    X(FX_EndFinaleEdit) \
    X(FX_CancelFinaleEdit) \
    X(FX_GetCurrentWindow) \
    X(FX_Dialog) \
    X(FX_EndDialog) \
    X(FX_EnableDlgItem) \
    X(FX_GetDlgItemVal) \
    X(FX_SetDlgItemVal) \
    X(FX_GetDlgItemUser) \
    X(FX_SetDlgItemUser) \
    X(FX_GetDlgString) \
    X(FX_GetDlgString_UTF16) \
    X(FX_SetDlgString) \
    X(FX_SetDlgString_UTF16)

extern "C" {

// C linkage keeps parameter types out of the symbol name, so a lookup by name cannot reveal a
// changed signature: widths, order and FXAPI must match on both sides. `size` is a pointer here,
// so a length can travel back to the caller.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_LoadEData(std::uint32_t tag, void* keys, void* buffer,
                                               std::int32_t* size, fx::Stamp stamp);
// Size goes by value and the buffer is const, unlike in FX_LoadEData, so neither can return
// anything.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SaveEData(std::uint32_t tag, void* keys, const void* buffer,
                                               std::int32_t size, fx::Stamp stamp);
// Has the same parameter types as FX_SaveEData, so mixing up the two compiles without complaint.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_CreateEData(std::uint32_t tag, void* keys, const void* buffer,
                                                 std::int32_t size, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_DeleteEData(std::uint32_t tag, void* keys, fx::Stamp stamp);
// The keys are not const, so a caller that still needs its starting keys has to keep a copy.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_NextEData(std::uint32_t tag, void* keys, void* buffer,
                                               std::int32_t* size, fx::Stamp stamp);

// Slot, measure, layer and load flag are all 16-bit integers in a row, so swapped arguments
// compile silently. The pointer returned has the type that the four frame functions below take.
ZK_HOST_EXPORT fx::Frame* FXAPI FX_LoadTGF(std::int32_t staffList, std::int16_t slot,
                                           std::int16_t measure, std::int16_t layerIndex,
                                           std::int16_t loadFlag, fx::Stamp stamp);
// The frame is not const, so values copied out of it before the call may no longer match it
// afterwards.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SaveTGF(fx::Frame* frame, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_FreeTGF(fx::Frame* frame, fx::Stamp stamp);
// Index and count are 32-bit here, while TupletSpan keeps its ends in 16 bits, so an entry index
// above 32767 does not fit a tuplet span.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_InsertEXENTRY(fx::Frame* frame, std::int32_t index,
                                                   std::int32_t count, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_DeleteEXENTRY(fx::Frame* frame, std::int32_t index,
                                                   std::int32_t count, fx::Stamp stamp);

// The slot comes before the staff list, the reverse of FX_LoadTGF. Swapped arguments would still
// convert, cutting the 32-bit list to 16 bits.
ZK_HOST_EXPORT std::int16_t FXAPI FX_SlotToInst(std::int16_t slot, std::int32_t staffList,
                                                fx::Stamp stamp);
ZK_HOST_EXPORT std::int16_t FXAPI FX_InstToSlot(std::int16_t staffID, std::int32_t staffList,
                                                fx::Stamp stamp);
ZK_HOST_EXPORT std::int16_t FXAPI FX_GetMaxLayers(fx::Stamp stamp);
ZK_HOST_EXPORT std::int16_t FXAPI FX_GetShowLayer(std::int16_t layerIndex, fx::Stamp stamp);

// The first pointer holds its place in the call even though it is named unused; dropping it would
// shift both region arguments for existing callers.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetCurERegions(std::uint32_t* unused, void* regionA,
                                                    void* regionB, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SetCurERegion(const void* region, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_RedrawMusic(const void* region, fx::Stamp stamp);
// Returns a full 32-bit value rather than a Result16, the width of the token that the next two
// functions take. Keeping it in 16 bits would lose the upper half.
ZK_HOST_EXPORT std::uint32_t FXAPI FX_CopyCutMusic(const void* request, std::int32_t mode,
                                                   fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_InsertMergeMusic(std::uint32_t token, const void* request,
                                                      std::int32_t mode, fx::Stamp stamp);
// The token is passed by value, so the caller's own copy keeps its old value after this call.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_DisposeFinClipFileToken(std::uint32_t token, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_ExecuteMenuItem(std::int32_t command, fx::Stamp stamp);

// A caller that changes the part for a while has to read this first, so that it has an ID to give
// back to FX_SetCurrentPartID.
ZK_HOST_EXPORT std::int32_t FXAPI FX_GetCurrentPartID(fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SetCurrentPartID(std::int32_t partID, fx::Stamp stamp);
ZK_HOST_EXPORT std::int32_t FXAPI FX_GetNextPartID(std::int32_t partID, fx::Stamp stamp);

// The record is an untyped pointer, so the compiler cannot tell a note's address from that of the
// entry holding it.
ZK_HOST_EXPORT std::int16_t FXAPI FX_NoteToMidi(const void* noteRecord, std::uint16_t keyWord,
                                                fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_MidiNoteToString(std::int16_t midiKey, char* buffer,
                                                      std::int32_t bufferSize,
                                                      std::int32_t spelling, fx::Stamp stamp);

// Shares its parameter types with FX_GetEntryMetrics2014, and the buffer is untyped. Matching the
// buffer's layout to the function called is therefore up to the caller.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetEntryMetrics2009a(std::int16_t staffID,
                                                          std::int16_t measure,
                                                          std::int32_t entryNumber, void* buffer,
                                                          std::int32_t reserved,
                                                          std::int32_t refresh, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetEntryMetrics2014(std::int16_t staffID, std::int16_t measure,
                                                         std::int32_t entryNumber, void* buffer,
                                                         std::int32_t reserved,
                                                         std::int32_t refresh, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_FreeEntryMetrics(void* buffer, fx::Stamp stamp);

ZK_HOST_EXPORT std::int16_t FXAPI FX_GetCurrentEnigmaDocument(fx::Stamp stamp);
// No buffer size is passed, so the caller must provide enough room beforehand.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetFinalePath(std::int32_t pathKind, void* buffer,
                                                   fx::Stamp stamp);
// `nameSize` belongs to the name buffer; the path buffer has no length of its own in the call.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetPercMapRefData(std::int32_t mapNumber, void* pathBuffer,
                                                       char* nameBuffer, std::int32_t nameSize,
                                                       fx::Stamp stamp);

ZK_HOST_EXPORT fx::Result16 FXAPI FX_StartFinaleEdit(const char* name, fx::Stamp stamp);
// The wide form needs its own name because functions with C linkage cannot be overloaded.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_StartFinaleEdit_UTF16(const WCHAR* name, fx::Stamp stamp);
// Neither this nor FX_CancelFinaleEdit takes a name or handle, so which edit is meant can depend
// only on the order of calls.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_EndFinaleEdit(fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_CancelFinaleEdit(fx::Stamp stamp);

ZK_HOST_EXPORT HWND FXAPI FX_GetCurrentWindow(fx::Stamp stamp);
// `userData` is untyped, so whoever reads it must cast it to the very type the caller passed.
ZK_HOST_EXPORT std::int32_t FXAPI FX_Dialog(std::int32_t templateID, fx::DialogProcedure procedure,
                                            HWND owner, std::int32_t reserved, void* userData,
                                            fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_EndDialog(HWND dialog, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_EnableDlgItem(HWND dialog, std::int32_t item,
                                                   std::int32_t enable, fx::Stamp stamp);
ZK_HOST_EXPORT std::int32_t FXAPI FX_GetDlgItemVal(HWND dialog, std::int32_t item,
                                                   std::int32_t kind, fx::Stamp stamp);
// Kind comes before value and both are 32-bit, so swapping them goes unnoticed by the compiler.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SetDlgItemVal(HWND dialog, std::int32_t item,
                                                   std::int32_t kind, std::int32_t value,
                                                   fx::Stamp stamp);
ZK_HOST_EXPORT std::int32_t FXAPI FX_GetDlgItemUser(HWND dialog, std::int32_t item,
                                                    fx::Stamp stamp);
// The value has 32 bits, too few for a pointer in a 64-bit build; an index or ID fits.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SetDlgItemUser(HWND dialog, std::int32_t item,
                                                    std::int32_t value, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetDlgString(HWND dialog, std::int32_t item, char* buffer,
                                                  std::int32_t maximum, fx::Stamp stamp);
// On Windows a WCHAR takes two bytes, so a buffer of 64 units is 128 bytes long. Units and bytes
// are different numbers here, unlike in the char form.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetDlgString_UTF16(HWND dialog, std::int32_t item,
                                                        WCHAR* buffer, std::int32_t maximum,
                                                        fx::Stamp stamp);
// No length is passed, so the text has to end with its terminator.
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SetDlgString(HWND dialog, std::int32_t item, const char* text,
                                                  fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SetDlgString_UTF16(HWND dialog, std::int32_t item,
                                                        const WCHAR* text, fx::Stamp stamp);
}

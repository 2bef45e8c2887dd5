// The only way the plug-in reaches Finale. Each function is looked up once by name in the host
// module and kept even when missing; a missing function does nothing and gives 0 (the number of
// layers and the current part have their own defaults). Every call but the record functions
// gets the API stamp appended; the record functions pass the record's version stamp.
#pragma once

#include <cstdint>

#include "shell/finaleapi.h"

namespace fx {

// Appended as the last argument by the wrappers that take no stamp parameter. It is a fixed
// constant and does not follow the version stored by SetHostVersion.
constexpr Stamp ApiStamp = 0x12050000;

Result16 LoadEData(std::uint32_t tag, void* keys, void* buffer, std::int32_t* size, Stamp stamp);
// The calls that change records are marked nodiscard so that the compiler warns when a result is
// dropped. A 0 must be handled, since it is also what comes back when the host lacks the function
// and nothing was written.
[[nodiscard]] Result16 SaveEData(std::uint32_t tag, void* keys, const void* buffer,
                                 std::int32_t size, Stamp stamp);
[[nodiscard]] Result16 CreateEData(std::uint32_t tag, void* keys, const void* buffer,
                                   std::int32_t size, Stamp stamp);
[[nodiscard]] Result16 DeleteEData(std::uint32_t tag, void* keys, Stamp stamp);
// Takes no buffer or size, and keys is not const, so pass keys that the host may write to.
Result16 NextEData(std::uint32_t tag, void* keys, Stamp stamp);

// Null means there is no frame to work on, whether the host gave none or lacks the function.
// Dropping the result would lose the pointer that SaveTGF and FreeTGF need.
[[nodiscard]] Frame* LoadTGF(std::int32_t staffList, std::int16_t slot, std::int16_t measure,
                             std::int16_t layerIndex, std::int16_t loadFlag);
[[nodiscard]] Result16 SaveTGF(Frame* frame);
Result16 FreeTGF(Frame* frame);
[[nodiscard]] Result16 InsertEXENTRY(Frame* frame, std::int32_t index, std::int32_t count);
[[nodiscard]] Result16 DeleteEXENTRY(Frame* frame, std::int32_t index, std::int32_t count);

std::int16_t SlotToInst(std::int16_t slot, std::int32_t staffList);
std::int16_t InstToSlot(std::int16_t staffID, std::int32_t staffList);
// Gives 4 when the host lacks the function.
std::int16_t GetMaxLayers();
std::int16_t GetShowLayer(std::int16_t layerIndex);

Result16 GetCurERegions(std::uint32_t* unused, void* regionA, void* regionB);
Result16 SetCurERegion(const void* region);
Result16 RedrawMusic(const void* region);
std::uint32_t CopyCutMusic(const void* request, std::int32_t mode);
Result16 InsertMergeMusic(std::uint32_t token, const void* request, std::int32_t mode);
Result16 DisposeFinClipFileToken(std::uint32_t token);
Result16 ExecuteMenuItem(std::int32_t command);

std::int16_t NoteToMidi(const void* noteRecord, std::uint16_t keyWord);
Result16 MidiNoteToString(std::int16_t midiKey, char* buffer, std::int32_t bufferSize,
                          std::int32_t flag);

// This and the 2014 variant take the same parameters but call different host functions. The choice
// is left to the caller and must agree with the layout expected in buffer.
Result16 GetEntryMetrics2009a(std::int16_t staffID, std::int16_t measure, std::int32_t entryNumber,
                              void* buffer, std::int32_t reserved, std::int32_t refresh);
Result16 GetEntryMetrics2014(std::int16_t staffID, std::int16_t measure, std::int32_t entryNumber,
                             void* buffer, std::int32_t reserved, std::int32_t refresh);
Result16 FreeEntryMetrics(void* buffer);

Result16 GetPercMapRefData(std::int32_t mapNumber, void* pathBuffer, char* nameBuffer,
                           std::int32_t nameSize);

std::int16_t GetCurrentEnigmaDocument();
HWND GetCurrentWindow();
// Gives -1 when the host lacks the function, so test for that before treating the result as a
// part.
std::int32_t GetCurrentPartID();
// Nonzero means the switch was made. Read the current part first if it has to be restored
// afterwards.
Result16 SetCurrentPartID(std::int32_t partID);
std::int32_t GetNextPartID(std::int32_t partID);
Result16 GetFinalePath(std::int32_t pathKind, void* buffer);

// Nonzero means an edit is now open and has to be matched by one EndFinaleEdit or
// CancelFinaleEdit. After a 0 there is nothing to close.
Result16 StartFinaleEdit(const char* name);
Result16 StartFinaleEdit_UTF16(const WCHAR* name);
// Gives 1 without calling the host when no edit is open, so success does not prove that an edit
// was closed.
Result16 EndFinaleEdit();
// Gives 0 without calling the host when no edit is open.
Result16 CancelFinaleEdit();
// Edits opened through this interface and not yet ended or cancelled.
int OpenEditCount();

std::int32_t Dialog(std::int32_t templateID, DialogProcedure procedure, HWND owner,
                    std::int32_t reserved, void* userData);
Result16 EndDialog(HWND dialog);
Result16 EnableDlgItem(HWND dialog, std::int32_t item, std::int32_t enable);
std::int32_t GetDlgItemVal(HWND dialog, std::int32_t item, std::int32_t kind);
Result16 SetDlgItemVal(HWND dialog, std::int32_t item, std::int32_t kind, std::int32_t value);
std::int32_t GetDlgItemUser(HWND dialog, std::int32_t item);
Result16 SetDlgItemUser(HWND dialog, std::int32_t item, std::int32_t value);
Result16 GetDlgString(HWND dialog, std::int32_t item, char* buffer, std::int32_t maximum);
Result16 GetDlgString_UTF16(HWND dialog, std::int32_t item, WCHAR* buffer, std::int32_t maximum);
Result16 SetDlgString(HWND dialog, std::int32_t item, const char* text);
Result16 SetDlgString_UTF16(HWND dialog, std::int32_t item, const WCHAR* text);

}  // namespace fx

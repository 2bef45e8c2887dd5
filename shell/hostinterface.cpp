/*
 * Forwards calls to functions that the running host program exports. The first call through the
 * interface fills one shared table of pointers by name, and later calls reuse it. Each wrapper
 * hands its table entry, a typed fallback and its arguments to CallOr, which either calls the host
 * or returns the fallback. The edit wrappers also share a counter, so an end or cancel reaches the
 * host only while a successful start is outstanding.
 */
#include "shell/hostinterface.h"

namespace fx {
namespace {

// Searches only modules already loaded in this process, so nothing gets loaded here.
// GetModuleHandleA adds no reference, which means the handle must not be freed. The result is null
// when neither program name is found.
HMODULE FindHostModule() {
    if (HMODULE finale = GetModuleHandleA("FINALE.EXE")) return finale;
    return GetModuleHandleA("FINDEMO.EXE");
}

// A function pointer of no particular type; converting through it tells the compiler the
// signature change is deliberate.
using UntypedFunction = void (*)();

// Works as the middle step of two casts: GetProcAddress gives a FARPROC, this makes it untyped,
// and the lookup macro then casts it to the exact signature. A null procedure stays null, which
// CallOr relies on.
UntypedFunction AsUntypedFunction(FARPROC procedure) {
    return reinterpret_cast<UntypedFunction>(procedure);
}

// Holds one pointer per entry of ZK_FINALE_FUNCTIONS. The list is expanded twice, once for fields
// and once for lookups, so a function added to it gets both and the two cannot drift apart.
struct Bindings {
// The entry FX_SaveTGF, for example, becomes a field named FX_SaveTGF of type FX_SaveTGF_Function.
// It starts as null so that the constructor may return early.
#define ZK_BINDING_FIELD(name, result, parameters, arguments) name##_Function name = nullptr;
    ZK_FINALE_FUNCTIONS(ZK_BINDING_FIELD)
#undef ZK_BINDING_FIELD

    Bindings() {
        HMODULE host = FindHostModule();
        // With no host module every pointer stays null, and every wrapper that gets as far as
        // CallOr returns its fallback.
        if (host == nullptr) return;
// The entry's name is turned into the string to look up, so it must match the host's export
// exactly, including case. GetProcAddress gives null for a name the host does not export, and that
// null is kept.
#define ZK_BINDING_LOOKUP(name, result, parameters, arguments) \
    name = reinterpret_cast<name##_Function>(AsUntypedFunction(GetProcAddress(host, #name)));
        ZK_FINALE_FUNCTIONS(ZK_BINDING_LOOKUP)
#undef ZK_BINDING_LOOKUP
    }
};

const Bindings& Bound() {
    // Built on the first call, with initialization that C++ makes thread-safe, and never rebuilt.
    // A host module that was not found then is not looked for again.
    static const Bindings bindings;
    return bindings;
}

// Calls a bound function, or gives the fallback when the host lacks it.
template <typename Function, typename Result, typename... Arguments>
Result CallOr(Function function, Result fallback, Arguments... arguments) {
    // Result is deduced from the fallback alone, which is why the wrappers spell out its type, as
    // in Result16{0}. A fallback equal to a real host answer cannot be told apart from it by the
    // caller.
    if (function == nullptr) return fallback;
    return static_cast<Result>(function(arguments...));
}

// Shared by both start calls and by end and cancel. It rises only after a start the host answered
// with nonzero, and the tests for zero before each decrement keep it from going negative.
int openEdits = 0;

}  // namespace

// The caller's stamp goes to the host unchanged, since it names the record's layout rather than
// the interface version. Here size is a pointer, while saving and creating take it by value.
Result16 LoadEData(std::uint32_t tag, void* keys, void* buffer, std::int32_t* size, Stamp stamp) {
    return CallOr(Bound().FX_LoadEData, Result16{0}, tag, keys, buffer, size, stamp);
}

Result16 SaveEData(std::uint32_t tag, void* keys, const void* buffer, std::int32_t size,
                   Stamp stamp) {
    return CallOr(Bound().FX_SaveEData, Result16{0}, tag, keys, buffer, size, stamp);
}

Result16 CreateEData(std::uint32_t tag, void* keys, const void* buffer, std::int32_t size,
                     Stamp stamp) {
    return CallOr(Bound().FX_CreateEData, Result16{0}, tag, keys, buffer, size, stamp);
}

Result16 DeleteEData(std::uint32_t tag, void* keys, Stamp stamp) {
    return CallOr(Bound().FX_DeleteEData, Result16{0}, tag, keys, stamp);
}

Result16 NextEData(std::uint32_t tag, void* keys, Stamp stamp) {
    // Passes null for both the buffer and the size, so this call works on the keys alone. A caller
    // that wants the record's data has to load it separately.
    return CallOr(Bound().FX_NextEData, Result16{0}, tag, keys, static_cast<void*>(nullptr),
                  static_cast<std::int32_t*>(nullptr), stamp);
}

Frame* LoadTGF(std::int32_t staffList, std::int16_t slot, std::int16_t measure,
               std::int16_t layerIndex, std::int16_t loadFlag) {
    // The cast gives the fallback the type Frame*. A bare nullptr would make Result a null pointer
    // type to which the host's answer could not be converted.
    return CallOr(Bound().FX_LoadTGF, static_cast<Frame*>(nullptr), staffList, slot, measure,
                  layerIndex, loadFlag, ApiStamp);
}

Result16 SaveTGF(Frame* frame) { return CallOr(Bound().FX_SaveTGF, Result16{0}, frame, ApiStamp); }

Result16 FreeTGF(Frame* frame) { return CallOr(Bound().FX_FreeTGF, Result16{0}, frame, ApiStamp); }

Result16 InsertEXENTRY(Frame* frame, std::int32_t index, std::int32_t count) {
    return CallOr(Bound().FX_InsertEXENTRY, Result16{0}, frame, index, count, ApiStamp);
}

Result16 DeleteEXENTRY(Frame* frame, std::int32_t index, std::int32_t count) {
    return CallOr(Bound().FX_DeleteEXENTRY, Result16{0}, frame, index, count, ApiStamp);
}

std::int16_t SlotToInst(std::int16_t slot, std::int32_t staffList) {
    return CallOr(Bound().FX_SlotToInst, std::int16_t{0}, slot, staffList, ApiStamp);
}

std::int16_t InstToSlot(std::int16_t staffID, std::int32_t staffList) {
    return CallOr(Bound().FX_InstToSlot, std::int16_t{0}, staffID, staffList, ApiStamp);
}

// Falls back to 4 rather than 0, so that code looping over layers still has layers to visit when
// the host lacks the function.
std::int16_t GetMaxLayers() { return CallOr(Bound().FX_GetMaxLayers, std::int16_t{4}, ApiStamp); }

std::int16_t GetShowLayer(std::int16_t layerIndex) {
    return CallOr(Bound().FX_GetShowLayer, std::int16_t{0}, layerIndex, ApiStamp);
}

Result16 GetCurERegions(std::uint32_t* unused, void* regionA, void* regionB) {
    return CallOr(Bound().FX_GetCurERegions, Result16{0}, unused, regionA, regionB, ApiStamp);
}

Result16 SetCurERegion(const void* region) {
    return CallOr(Bound().FX_SetCurERegion, Result16{0}, region, ApiStamp);
}

Result16 RedrawMusic(const void* region) {
    return CallOr(Bound().FX_RedrawMusic, Result16{0}, region, ApiStamp);
}

std::uint32_t CopyCutMusic(const void* request, std::int32_t mode) {
    return CallOr(Bound().FX_CopyCutMusic, std::uint32_t{0}, request, mode, ApiStamp);
}

Result16 InsertMergeMusic(std::uint32_t token, const void* request, std::int32_t mode) {
    return CallOr(Bound().FX_InsertMergeMusic, Result16{0}, token, request, mode, ApiStamp);
}

Result16 DisposeFinClipFileToken(std::uint32_t token) {
    return CallOr(Bound().FX_DisposeFinClipFileToken, Result16{0}, token, ApiStamp);
}

Result16 ExecuteMenuItem(std::int32_t command) {
    return CallOr(Bound().FX_ExecuteMenuItem, Result16{0}, command, ApiStamp);
}

std::int16_t NoteToMidi(const void* noteRecord, std::uint16_t keyWord) {
    return CallOr(Bound().FX_NoteToMidi, std::int16_t{0}, noteRecord, keyWord, ApiStamp);
}

Result16 MidiNoteToString(std::int16_t midiKey, char* buffer, std::int32_t bufferSize,
                          std::int32_t flag) {
    return CallOr(Bound().FX_MidiNoteToString, Result16{0}, midiKey, buffer, bufferSize, flag,
                  ApiStamp);
}

Result16 GetEntryMetrics2009a(std::int16_t staffID, std::int16_t measure, std::int32_t entryNumber,
                              void* buffer, std::int32_t reserved, std::int32_t refresh) {
    // The two metrics calls are bound separately and neither stands in for the other. If the host
    // lacks the one called, the result is 0 and the buffer is untouched.
    return CallOr(Bound().FX_GetEntryMetrics2009a, Result16{0}, staffID, measure, entryNumber,
                  buffer, reserved, refresh, ApiStamp);
}

Result16 GetEntryMetrics2014(std::int16_t staffID, std::int16_t measure, std::int32_t entryNumber,
                             void* buffer, std::int32_t reserved, std::int32_t refresh) {
    return CallOr(Bound().FX_GetEntryMetrics2014, Result16{0}, staffID, measure, entryNumber,
                  buffer, reserved, refresh, ApiStamp);
}

Result16 FreeEntryMetrics(void* buffer) {
    return CallOr(Bound().FX_FreeEntryMetrics, Result16{0}, buffer, ApiStamp);
}

Result16 GetPercMapRefData(std::int32_t mapNumber, void* pathBuffer, char* nameBuffer,
                           std::int32_t nameSize) {
    return CallOr(Bound().FX_GetPercMapRefData, Result16{0}, mapNumber, pathBuffer, nameBuffer,
                  nameSize, ApiStamp);
}

std::int16_t GetCurrentEnigmaDocument() {
    return CallOr(Bound().FX_GetCurrentEnigmaDocument, std::int16_t{0}, ApiStamp);
}

HWND GetCurrentWindow() {
    return CallOr(Bound().FX_GetCurrentWindow, static_cast<HWND>(nullptr), ApiStamp);
}

std::int32_t GetCurrentPartID() {
    // The fallback is -1 rather than 0, which keeps a missing function distinct from an answer of
    // part 0.
    return CallOr(Bound().FX_GetCurrentPartID, std::int32_t{-1}, ApiStamp);
}

Result16 SetCurrentPartID(std::int32_t partID) {
    return CallOr(Bound().FX_SetCurrentPartID, Result16{0}, partID, ApiStamp);
}

std::int32_t GetNextPartID(std::int32_t partID) {
    return CallOr(Bound().FX_GetNextPartID, std::int32_t{0}, partID, ApiStamp);
}

Result16 GetFinalePath(std::int32_t pathKind, void* buffer) {
    return CallOr(Bound().FX_GetFinalePath, Result16{0}, pathKind, buffer, ApiStamp);
}

// An edit counts as open from its start call on, whatever the host answered, so that every
// start is matched by exactly one end or cancel.
// A refused start opens nothing, so only an edit the host opened is counted: ending or
// cancelling one it never opened would be a call out of turn.
Result16 StartFinaleEdit(const char* name) {
    Result16 opened = CallOr(Bound().FX_StartFinaleEdit, Result16{0}, name, ApiStamp);
    if (opened != 0) ++openEdits;
    return opened;
}

Result16 StartFinaleEdit_UTF16(const WCHAR* name) {
    // Counts in the same variable as the char version, so either kind of start is closed by the
    // same end or cancel.
    Result16 opened = CallOr(Bound().FX_StartFinaleEdit_UTF16, Result16{0}, name, ApiStamp);
    if (opened != 0) ++openEdits;
    return opened;
}

Result16 EndFinaleEdit() {
    // With nothing open, ending reports success without calling the host. After two starts of
    // which one was refused, the count is 1: the first end reaches the host and the second simply
    // returns 1.
    if (openEdits == 0) return 1;
    // The count drops before the host is asked and stays down even if the host answers 0, so a
    // failed end is not sent again by a later call.
    --openEdits;
    return CallOr(Bound().FX_EndFinaleEdit, Result16{0}, ApiStamp);
}

Result16 CancelFinaleEdit() {
    // Unlike ending, cancelling with nothing open gives 0, because there was nothing to take back.
    if (openEdits == 0) return 0;
    --openEdits;
    return CallOr(Bound().FX_CancelFinaleEdit, Result16{0}, ApiStamp);
}

int OpenEditCount() { return openEdits; }

std::int32_t Dialog(std::int32_t templateID, DialogProcedure procedure, HWND owner,
                    std::int32_t reserved, void* userData) {
    return CallOr(Bound().FX_Dialog, std::int32_t{0}, templateID, procedure, owner, reserved,
                  userData, ApiStamp);
}

Result16 EndDialog(HWND dialog) {
    return CallOr(Bound().FX_EndDialog, Result16{0}, dialog, ApiStamp);
}

Result16 EnableDlgItem(HWND dialog, std::int32_t item, std::int32_t enable) {
    return CallOr(Bound().FX_EnableDlgItem, Result16{0}, dialog, item, enable, ApiStamp);
}

std::int32_t GetDlgItemVal(HWND dialog, std::int32_t item, std::int32_t kind) {
    return CallOr(Bound().FX_GetDlgItemVal, std::int32_t{0}, dialog, item, kind, ApiStamp);
}

Result16 SetDlgItemVal(HWND dialog, std::int32_t item, std::int32_t kind, std::int32_t value) {
    return CallOr(Bound().FX_SetDlgItemVal, Result16{0}, dialog, item, kind, value, ApiStamp);
}

std::int32_t GetDlgItemUser(HWND dialog, std::int32_t item) {
    return CallOr(Bound().FX_GetDlgItemUser, std::int32_t{0}, dialog, item, ApiStamp);
}

Result16 SetDlgItemUser(HWND dialog, std::int32_t item, std::int32_t value) {
    return CallOr(Bound().FX_SetDlgItemUser, Result16{0}, dialog, item, value, ApiStamp);
}

Result16 GetDlgString(HWND dialog, std::int32_t item, char* buffer, std::int32_t maximum) {
    return CallOr(Bound().FX_GetDlgString, Result16{0}, dialog, item, buffer, maximum, ApiStamp);
}

Result16 GetDlgString_UTF16(HWND dialog, std::int32_t item, WCHAR* buffer, std::int32_t maximum) {
    // A host without the UTF-16 function gives 0 here; there is no second attempt through the char
    // version. Callers choose the variant that suits the host.
    return CallOr(Bound().FX_GetDlgString_UTF16, Result16{0}, dialog, item, buffer, maximum,
                  ApiStamp);
}

Result16 SetDlgString(HWND dialog, std::int32_t item, const char* text) {
    return CallOr(Bound().FX_SetDlgString, Result16{0}, dialog, item, text, ApiStamp);
}

Result16 SetDlgString_UTF16(HWND dialog, std::int32_t item, const WCHAR* text) {
    return CallOr(Bound().FX_SetDlgString_UTF16, Result16{0}, dialog, item, text, ApiStamp);
}

}  // namespace fx

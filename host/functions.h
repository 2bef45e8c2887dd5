// The FX_ functions the stand-in implements, with exactly the signatures of the plug-in's
// function list. On Windows FINALE.EXE exports them by their undecorated names; elsewhere they
// are registered under "FINALE.EXE" in the module registry. Functions of the list that are not
// here are missing, as in a Finale that lacks them.
#pragma once

#include <cstdint>

#include "shell/finaleapi.h"

#if defined(_WIN32)
#define ZK_HOST_EXPORT __declspec(dllexport)
#else
#define ZK_HOST_EXPORT
#endif

#define ZK_HOST_FUNCTIONS(X)        \
    X(FX_LoadEData)                 \
    X(FX_SaveEData)                 \
    X(FX_CreateEData)               \
    X(FX_DeleteEData)               \
    X(FX_NextEData)                 \
    X(FX_GetCurrentEnigmaDocument)  \
    X(FX_GetFinalePath)             \
    X(FX_GetPercMapRefData)         \
    X(FX_StartFinaleEdit)           \
    X(FX_StartFinaleEdit_UTF16)     \
    X(FX_EndFinaleEdit)             \
    X(FX_CancelFinaleEdit)

extern "C" {

ZK_HOST_EXPORT fx::Result16 FXAPI FX_LoadEData(std::uint32_t tag, void* keys, void* buffer,
                                               std::int32_t* size, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_SaveEData(std::uint32_t tag, void* keys, const void* buffer,
                                               std::int32_t size, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_CreateEData(std::uint32_t tag, void* keys,
                                                 const void* buffer, std::int32_t size,
                                                 fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_DeleteEData(std::uint32_t tag, void* keys, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_NextEData(std::uint32_t tag, void* keys, void* buffer,
                                               std::int32_t* size, fx::Stamp stamp);

ZK_HOST_EXPORT std::int16_t FXAPI FX_GetCurrentEnigmaDocument(fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetFinalePath(std::int32_t pathKind, void* buffer,
                                                   fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_GetPercMapRefData(std::int32_t mapNumber, void* pathBuffer,
                                                       char* nameBuffer, std::int32_t nameSize,
                                                       fx::Stamp stamp);

ZK_HOST_EXPORT fx::Result16 FXAPI FX_StartFinaleEdit(const char* name, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_StartFinaleEdit_UTF16(const WCHAR* name, fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_EndFinaleEdit(fx::Stamp stamp);
ZK_HOST_EXPORT fx::Result16 FXAPI FX_CancelFinaleEdit(fx::Stamp stamp);
}

// Calling convention and visibility of the functions the host calls.
#pragma once

#if defined(_WIN32)
#define HVX_STDCALL __stdcall
#define HVX_EXPORT extern "C"
#else
#define HVX_STDCALL
#define HVX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

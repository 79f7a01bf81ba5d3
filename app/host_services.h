#pragma once

// The contract between the host program and the application module. Plain C, so the
// host needs nothing of the module's toolkit.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvikHostServices {
    // Called once the main window exists, with its native handle (HWND on Windows).
    // The Windows host applies the dark frame rule there. May be null.
    void (*windowCreated)(void* nativeWindow);
} OrvikHostServices;

// The module's one exported entry: the arguments after the program name, in order, as
// UTF-8. Returns the process exit code; a negative value means the module could not start.
typedef int (*OrvikHubEntry)(int argc, const char* const* argv, const OrvikHostServices* host);

#define ORVIK_HUB_ENTRY_NAME "orvik_hub_entry"

#ifdef __cplusplus
}
#endif

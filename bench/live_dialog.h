// The real uninstall dialog (template 129 with its own dialog procedure) shown and painted on a
// thread of its own that serves its messages in the dialog's modal loop, as in the program, and one
// removal worker run against it.
#pragma once

#include <windows.h>

#include <string>

namespace bench {

struct WorkerRun {
    bool shown = false;       // the dialog stood visible before the worker started
    bool success = false;     // the worker reported success
    double collect = 0;       // from the worker's start to its first file
    double filePass = 0;      // from its first file to the last path drawn
    double total = 0;         // from its start to its report (the result box then waits for a user)
    int pathsDrawn = 0;       // paths the status line showed
    SIZE_T workingSetBefore = 0;       // the process just before the worker started
    SIZE_T peakWorkingSetBefore = 0;   // the process's peak up to then
    SIZE_T peakWorkingSet = 0;         // the process's peak when the worker reported
};

WorkerRun RunWorkerOnLiveDialog(const std::wstring& installRoot);

// Where the dialog is drawn, for the figures' heading: "X display :91 (Wine's x11 driver)", or a
// warning when nothing is painted.
std::wstring DisplayDescription();

}  // namespace bench

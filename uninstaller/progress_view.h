// The removal worker's progress on the dialog: the bar and the path of the file being deleted.
// A window call into the dialog's thread costs far more than a deletion, so the worker never waits
// for that thread per file: it publishes the file, and the dialog's thread draws the latest one at
// most once a frame. The last file's state (100 and its path) is always drawn before the worker
// goes on.
#pragma once

#include <windows.h>

#include <string>

class CUninstallDlg;

// Sent by the worker to the dialog to start or stop the drawing on the dialog's thread; the dialog
// procedure hands it to ProgressViewMessage.
constexpr UINT kProgressViewMessage = WM_APP + 1;
INT_PTR ProgressViewMessage(HWND dialog, WPARAM wParam);

// Worker side. One view for one file pass of total files; nothing is drawn when total is 0.
class ProgressView {
public:
    ProgressView(CUninstallDlg* dlg, int total);
    ~ProgressView() { Finish(); }
    ProgressView(const ProgressView&) = delete;
    ProgressView& operator=(const ProgressView&) = delete;

    // The file with the 1-based counter is next; returns at once.
    void Publish(int counter, const std::wstring& path);
    // Draws the last published file and stops the drawing; returns once it is drawn.
    void Finish();

private:
    HWND dialog_ = nullptr;
    bool running_ = false;
};

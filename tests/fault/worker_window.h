// The removal worker run in-process against a real window that carries the controls it drives
// (buttons 1 and 2, progress bar 1000, status line 1001), pumped on the calling thread while the
// worker runs on its own; its result box answered and recorded.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

class CUninstallDlg;

namespace ft {

class WorkerWindow {
public:
    explicit WorkerWindow(const std::wstring& installDir);
    ~WorkerWindow();
    WorkerWindow(const WorkerWindow&) = delete;
    WorkerWindow& operator=(const WorkerWindow&) = delete;

    // Plans the install root alone (no fixed targets) and runs one worker to its end; false when
    // it did not end within the hang guard. Boxes() then holds the result box it showed.
    bool RunOnce();
    const std::vector<qt::SeenBox>& Boxes() const { return boxes_; }
    std::wstring Status() const;

private:
    wchar_t installDir_[MAX_PATH] = {};
    HWND window_ = nullptr;
    std::unique_ptr<CUninstallDlg> dlg_;
    std::vector<qt::SeenBox> boxes_;
};

}  // namespace ft

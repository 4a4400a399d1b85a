#include "progress_view.h"

#include <commctrl.h>

#include "resource.h"
#include "shared_state.h"

namespace {

enum : WPARAM { kStart = 1, kStop = 2 };
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameMs = 16;

// What the worker published last, read by the dialog's thread. The path is copied: a copy into a
// string of sufficient capacity costs no allocation.
struct Published {
    SRWLOCK lock = SRWLOCK_INIT;
    bool drawing = false;
    HWND progress = nullptr;
    HWND status = nullptr;
    int total = 0;
    int counter = 0;
    std::wstring path;
};
Published g_published;

// What the controls show; the dialog's thread only.
struct Drawn {
    int position = -1;
    int counter = 0;
    std::wstring path;
};
Drawn g_drawn;

class Lock {
public:
    Lock() { AcquireSRWLockExclusive(&g_published.lock); }
    ~Lock() { ReleaseSRWLockExclusive(&g_published.lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Draws the latest published file: the bar when its position changed, the path when the file did.
void DrawLatest() {
    HWND progress, status;
    int total, counter;
    {
        Lock lock;
        if (!g_published.drawing || g_published.counter == g_drawn.counter) return;
        progress = g_published.progress;
        status = g_published.status;
        total = g_published.total;
        counter = g_published.counter;
        g_drawn.path.assign(g_published.path);
    }
    const int position = MulDiv(counter, 100, total);
    if (position != g_drawn.position) {
        SendMessageW(progress, PBM_SETPOS, position, 0);
        g_drawn.position = position;
    }
    SetWindowTextW(status, g_drawn.path.c_str());
    g_drawn.counter = counter;
}

void CALLBACK OnFrame(HWND, UINT, UINT_PTR, DWORD) { DrawLatest(); }

}  // namespace

INT_PTR ProgressViewMessage(HWND dialog, WPARAM wParam) {
    if (wParam == kStart) {
        g_drawn = Drawn{};
        SetTimer(dialog, kFrameTimer, kFrameMs, OnFrame);
    } else if (wParam == kStop) {
        KillTimer(dialog, kFrameTimer);
        DrawLatest();
        Lock lock;
        g_published.drawing = false;
    }
    return TRUE;
}

ProgressView::ProgressView(CUninstallDlg* dlg, int total) {
    if (!dlg || total <= 0) return;
    dialog_ = dlg->m_hWnd;
    {
        Lock lock;
        g_published.drawing = true;
        g_published.progress = dlg->m_hProgress;
        g_published.status = GetDlgItem(dlg->m_hWnd, IDC_STATUS);
        g_published.total = total;
        g_published.counter = 0;
        g_published.path.clear();
    }
    running_ = true;
    SendMessageW(dialog_, kProgressViewMessage, kStart, 0);
}

void ProgressView::Publish(int counter, const std::wstring& path) {
    if (!running_) return;
    Lock lock;
    g_published.counter = counter;
    g_published.path.assign(path);
}

void ProgressView::Finish() {
    if (!running_) return;
    running_ = false;
    // A dialog that is gone answers nothing; the drawing stops all the same.
    SendMessageW(dialog_, kProgressViewMessage, kStop, 0);
    Lock lock;
    g_published.drawing = false;
}

// CWaitCursor: the hourglass for the lifetime of the object. While one lives on a thread, that
// thread's dialogs answer WM_SETCURSOR with it, so moving the mouse does not bring the arrow back.
#pragma once

#include <windows.h>

class CWaitCursor {
public:
    CWaitCursor() : m_hOld(SetCursor(Cursor())) { ++Count(); }
    ~CWaitCursor() {
        --Count();
        SetCursor(m_hOld);
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    static bool Active() { return Count() > 0; }
    static HCURSOR Cursor() { return LoadCursorW(nullptr, IDC_WAIT); }

private:
    static int& Count() {
        static thread_local int count = 0;
        return count;
    }

    HCURSOR m_hOld;
};

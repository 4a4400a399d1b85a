#include "afx_string.h"

#include "afx_app.h"

BOOL CString::LoadString(UINT id) {
    // With a zero buffer size LoadStringW hands back a pointer into the resource itself.
    const wchar_t* text = nullptr;
    int length = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) {
        m_str.clear();
        return FALSE;
    }
    m_str.assign(text, static_cast<size_t>(length));
    return TRUE;
}

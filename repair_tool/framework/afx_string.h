// CString: a growable UTF-16 string. It may hold embedded NULs (the shell's double-NUL path lists),
// so its length is its own, not wcslen's.
#pragma once

#include <windows.h>

#include <string>

class CString {
public:
    CString() = default;
    CString(const wchar_t* text) : m_str(text ? text : L"") {}
    CString(const std::wstring& text) : m_str(text) {}

    // Loads string resource id of the application's resource module; FALSE when it is missing.
    BOOL LoadString(UINT id);

    BOOL IsEmpty() const { return m_str.empty(); }
    int GetLength() const { return static_cast<int>(m_str.size()); }
    void Empty() { m_str.clear(); }
    void AppendChar(wchar_t ch) { m_str.push_back(ch); }
    wchar_t operator[](int index) const { return m_str[static_cast<size_t>(index)]; }

    CString& operator+=(const CString& other) { m_str += other.m_str; return *this; }
    CString& operator+=(const wchar_t* text) { m_str += text; return *this; }
    bool operator==(const CString& other) const { return m_str == other.m_str; }

    operator LPCWSTR() const { return m_str.c_str(); }
    const std::wstring& Str() const { return m_str; }

private:
    std::wstring m_str;
};

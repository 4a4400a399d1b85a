/*
 * Reads a file's full path, attributes and last-write time into a CFileStatus, with the time
 * converted by FromFileTime to local whole seconds since 1970.
 */
#include "afx_file.h"

#include <cwchar>

CTime CTime::FromFileTime(const FILETIME& utc) {
    FILETIME local{};
    // If the conversion to local time fails, the UTC time is used unchanged.
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    const int64_t ticks = (static_cast<int64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    const int64_t kTicksPerSecond = 10000000;
    // Ticks are 100 ns units counted from 1601, so 116444736000000000 ticks give 11644473600 s,
    // which becomes 0.
    const int64_t kSecondsFrom1601To1970 = 11644473600LL;
    return CTime(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
}

BOOL CFile::GetStatus(LPCWSTR fileName, CFileStatus& status) {
    if (!fileName || wcslen(fileName) >= MAX_PATH) return FALSE;
    DWORD length = GetFullPathNameW(fileName, MAX_PATH, status.m_szFullName, nullptr);
    if (length == 0 || length >= MAX_PATH) {
        status.m_szFullName[0] = L'\0';
        return FALSE;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(status.m_szFullName, GetFileExInfoStandard, &data)) return FALSE;
    status.m_attribute = data.dwFileAttributes;
    status.m_mtime = CTime::FromFileTime(data.ftLastWriteTime);
    return TRUE;
}

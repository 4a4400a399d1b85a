// CFile::GetStatus: a file's last-write time as a CTime (local time, whole seconds).
#pragma once

#include <windows.h>

#include <cstdint>

class CTime {
public:
    CTime() = default;
    explicit CTime(int64_t seconds) : m_time(seconds) {}
    // A file time (UTC) as local time, the fraction of a second dropped.
    static CTime FromFileTime(const FILETIME& utc);

    int64_t GetTime() const { return m_time; }
    bool operator>(const CTime& other) const { return m_time > other.m_time; }
    bool operator==(const CTime& other) const { return m_time == other.m_time; }

private:
    int64_t m_time = 0;   // seconds since 1970-01-01 00:00 local time
};

struct CFileStatus {
    CTime m_mtime;
    DWORD m_attribute = 0;
    wchar_t m_szFullName[MAX_PATH] = {};
};

class CFile {
public:
    // FALSE for a path of MAX_PATH characters or more, one that cannot be made a full path, or
    // one whose attributes cannot be read.
    static BOOL GetStatus(LPCWSTR fileName, CFileStatus& status);
};

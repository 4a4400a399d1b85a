/*
 * Builds the benchmarks' file trees and the plain baselines the program is measured against.
 * MakeTree lays out a fresh tree, PlainCollect lists its files, and a delete loop (plain or
 * checked) removes them. RemoveEmptyFolders then clears the folders those loops leave behind.
 * ShellDeleteTree removes a whole tree in one call instead.
 */
#include "bench_tree.h"

#include "entry_guard.h"
#include "removal_worker.h"

#include <shellapi.h>

#include <cstdio>

namespace bench {

bool MakeTree(const std::wstring& root, int files) {
    // A failure here is not checked; if the root is missing, the first middle folder's creation
    // fails and reports it.
    CreateDirectoryW(root.c_str(), nullptr);
    std::wstring a, b;
    for (int i = 0; i < files; ++i) {
        // Every 1000 files opens a new middle folder, so i = 2300 lands in a2.
        if (i % 1000 == 0) {
            a = root + L"\\a" + std::to_wstring(i / 1000);
            // CreateDirectoryW also fails when the folder exists, so the root must not already
            // hold a tree from an earlier run.
            if (!CreateDirectoryW(a.c_str(), nullptr)) return false;
        }
        if (i % 100 == 0) {
            // Every 100 files opens a leaf numbered 0 to 9 within its middle folder, e.g. i = 2300
            // gives a2\b3.
            b = a + L"\\b" + std::to_wstring((i / 100) % 10);
            if (!CreateDirectoryW(b.c_str(), nullptr)) return false;
        }
        std::wstring f = b + L"\\f" + std::to_wstring(i) + L".dat";
        // CREATE_NEW fails on an existing file, which makes a leftover tree fail the whole layout.
        HANDLE h = CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        // 15 bytes, the length of the text without its terminator.
        WriteFile(h, "nimbrel quarn\r\n", 15, &written, nullptr);
        CloseHandle(h);
    }
    return true;
}

void PlainCollect(const std::wstring& folder, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return;
    do {
        // Skips the "." and ".." entries.
        if (fd.cFileName[0] == L'.' &&
            (!fd.cFileName[1] || (fd.cFileName[1] == L'.' && !fd.cFileName[2])))
            continue;
        std::wstring path = folder + L"\\" + fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            PlainCollect(path, out);
        else
            out.push_back(std::move(path));
    } while (FindNextFileW(f, &fd));
    FindClose(f);
}

int PlainDeleteLoop(const std::vector<std::wstring>& files) {
    int deleted = 0;
    // Counts only successful deletions; callers compare the count with the file count to see that
    // nothing was missed.
    for (const auto& f : files) deleted += DeleteFileW(f.c_str()) ? 1 : 0;
    return deleted;
}

int CheckedDeleteLoop(const std::vector<std::wstring>& files, const TreeGuard& tree) {
    int deleted = 0;
    for (const auto& f : files) deleted += RemovePlanFile(f, tree).deleted ? 1 : 0;
    return deleted;
}

void RemoveEmptyFolders(const std::wstring& root) {
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((root + L"\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Recursing before the RemoveDirectoryW below removes children before their parent; a
            // folder that still holds files stays, and its failure is ignored.
            if (name != L"." && name != L".." && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                RemoveEmptyFolders(root + L"\\" + name);
        } while (FindNextFileW(f, &fd));
        FindClose(f);
    }
    RemoveDirectoryW(root.c_str());
}

int ShellDeleteTree(const std::wstring& root) {
    std::wstring from = root;
    // pFrom is a list ended by two nulls: this pushed null plus c_str's own terminator.
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    return SHFileOperationW(&op);
}

}  // namespace bench

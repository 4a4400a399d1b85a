// Trees of files for the benchmarks: N small files in nested folders, and the plain ways of
// collecting and removing them that the programs are measured against.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TreeGuard;

namespace bench {

// root\aNN\bN\fNNNNN.dat: 100 files per leaf folder, ten leaves per middle folder.
bool MakeTree(const std::wstring& root, int files);
// Depth-first recursive search into one list, the plainest collection.
void PlainCollect(const std::wstring& folder, std::vector<std::wstring>& out);
// DeleteFileW over a list, nothing else.
int PlainDeleteLoop(const std::vector<std::wstring>& files);
// The worker's own deletion of each file (opened on the file itself, checked to lie below the
// tree's root, deleted through its handle), over a list, without the dialog.
int CheckedDeleteLoop(const std::vector<std::wstring>& files, const TreeGuard& tree);
// Empty folders left by a file loop.
void RemoveEmptyFolders(const std::wstring& root);
// One shell tree deletion.
int ShellDeleteTree(const std::wstring& root);

class Stopwatch {
public:
    Stopwatch() { Restart(); }
    void Restart() { QueryPerformanceCounter(&start_); }
    double Seconds() const { return SecondsSince(start_); }
    static LARGE_INTEGER Now() {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return t;
    }
    static double SecondsBetween(LARGE_INTEGER a, LARGE_INTEGER b) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
    }
    static double SecondsSince(LARGE_INTEGER a) { return SecondsBetween(a, Now()); }

private:
    LARGE_INTEGER start_;
};

}  // namespace bench

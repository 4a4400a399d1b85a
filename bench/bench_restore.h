#pragma once

#include <string>

namespace bench {
// The repair tool's restore of a backup of the given size against a plain CopyFileW of it.
void BenchRestore(const std::wstring& driveRoot, int megabytes);
}

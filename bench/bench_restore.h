#pragma once

#include <string>

namespace bench {
// The repair tool's restore of a backup of the given size against a durable plain copy of it
// (CopyFileW, then FlushFileBuffers of the copy).
void BenchRestore(const std::wstring& driveRoot, int megabytes);
}

// Where the built programs are, as Windows paths (Wine maps the Unix root as Z:).
#pragma once

#include <string>

namespace rt {

inline std::wstring HostToWindowsPath(const char* unix) {
    std::wstring path = L"Z:";
    for (const char* c = unix; *c; ++c) path.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
    return path;
}

inline std::wstring BuiltToolPath() { return HostToWindowsPath(QUARN_REPAIR_TOOL_EXE); }

// The shipped 32-bit build, made beside the tests to be read as data (it cannot run here).
inline std::wstring BuiltX86ToolPath() { return HostToWindowsPath(QUARN_REPAIR_TOOL_X86_EXE); }

}  // namespace rt

// Where the built program is, as a Windows path (Wine maps the Unix root as Z:).
#pragma once

#include <string>

namespace rt {

inline std::wstring BuiltToolPath() {
    std::string unix = QUARN_REPAIR_TOOL_EXE;
    std::wstring path = L"Z:";
    for (char c : unix) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return path;
}

}  // namespace rt

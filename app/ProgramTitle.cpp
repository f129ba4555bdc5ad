// The application title from the executable's own path.
#include "app/ProgramTitle.h"

#include <vector>

#include "app/ShellText.h"
#include "core/WindowsSupport.h"

namespace tessaline {

std::string ProgramTitle() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD copied = GetModuleFileNameA(nullptr, buffer.data(), size);
        if (copied < size) {
            return ApplicationTitle(std::string(buffer.data(), copied));
        }
        buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
    }
}

}  // namespace tessaline

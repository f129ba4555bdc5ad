// The alert for a failed platform call, with the system's words for its error code.
#include "core/SystemError.h"

#include <cstdio>

namespace tessaline {

std::string SystemErrorText(FileSystem& fs, std::uint32_t code) {
    std::string text;
    if (fs.FormatSystemMessage(code, text) && !text.empty()) {
        // Only the first line of the message is kept; one without a carriage return stays whole.
        std::size_t cr = text.find('\r');
        if (cr != std::string::npos) text.erase(cr);
        return text;
    }
    char fallback[64];
    // The brackets hold only the low 16 bits, in decimal: 0x80070005 ends in "0x80070005 (5)".
    std::snprintf(fallback, sizeof fallback, "Unknown error code 0x%08X (%u)",
                  static_cast<unsigned>(code), static_cast<unsigned>(code & 0xFFFFu));
    return fallback;
}

void ReportSystemError(Operator& op, FileSystem& fs, const std::string& context,
                       std::uint32_t code) {
    op.ShowAlert(context + "\r\n\r\n" + SystemErrorText(fs, code));
}

void ReportLastError(Operator& op, FileSystem& fs, const std::string& context) {
    // Read before the alert's text is built, since that calls fs again and could replace the last
    // error.
    std::uint32_t code = fs.GetLastError();
    ReportSystemError(op, fs, context, code);
}

}  // namespace tessaline

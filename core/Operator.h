// The operator contract: how a job tells the person at the dialog what is going on.
#pragma once

#include <string>

namespace tessaline {

// Message-box values as Win32 numbers them; the jobs never include a platform header.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_SETFOREGROUND
inline constexpr unsigned kAskCreateFolderFlags = 0x12024;
// MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL | MB_SETFOREGROUND
inline constexpr unsigned kAskCleanFolderFlags = 0x12121;
// MB_OK | MB_ICONHAND | MB_TASKMODAL | MB_SETFOREGROUND
inline constexpr unsigned kAlertFlags = 0x12010;

// What a terminal adds to an alert whose text a box shows as it stands: the path the text leaves
// out, the system's words, the one next step that helps. Each may be empty.
struct AlertDetail {
    std::string path;
    std::string reason;
    std::string nextStep;
};

class Operator {
  public:
    virtual ~Operator() = default;

    // Adds one line to the log pane and shows it at once.
    virtual void AppendLog(const std::string& line) = 0;
    // A modal error box; returns when the operator has closed it.
    virtual void ShowAlert(const std::string& text) = 0;
    // The same alert, with what a console adds to it; the dialog shows text alone.
    virtual void ShowDetailedAlert(const std::string& text, const AlertDetail& detail) {
        (void)detail;
        ShowAlert(text);
    }
    // A modal question box with the given message-box flags; returns the button pressed
    // (kIdYes, kIdOk, ...). Anything that is not the consenting button counts as refusal.
    virtual int AskUser(const std::string& text, unsigned flags) = 0;
    // How a folder or file path is shown in the texts above; the dialog shows it as it stands.
    virtual std::string ShownPath(const std::string& path) const { return path; }
};

}  // namespace tessaline

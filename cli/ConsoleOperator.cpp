// The console program's log, alerts and questions.
#include "cli/ConsoleOperator.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/Platform.h"
#include "cli/ShownText.h"

namespace tessaline::cli {

namespace {

// MB_OKCANCEL in the low bits of the flags; every other question of the jobs is MB_YESNO.
bool IsOkCancel(unsigned flags) { return (flags & 0xF) == 1; }

// The reason of the first failed write to each standard stream; empty while none failed.
std::string outputFailure;
std::string errorFailure;

// Any other stream gets null, so WriteToStream keeps no failure for it and tries each write to it
// anew.
std::string* FailureOf(std::FILE* stream) {
    if (stream == stdout) return &outputFailure;
    if (stream == stderr) return &errorFailure;
    return nullptr;
}

void WriteLine(std::FILE* stream, const std::string& text) {
    // Standard output first, so that the two streams keep their order when they share a file.
    if (stream != stdout) WriteToStream(stdout, "");
    WriteToStream(stream, ConsoleText(text) + "\n");
}

// An alert with the system's words below its context, as a box shows it, becomes one line as a
// terminal's user knows it from other tools: "context: words".
std::string OneLineAlert(const std::string& text) {
    // Just the first blank line splits the text: "Cannot link.\r\n\r\nAccess denied.\r\n" becomes
    // "Cannot link.: Access denied.", with the context kept as it stands.
    const std::size_t gap = text.find("\r\n\r\n");
    if (gap == std::string::npos) return text;
    std::string words = text.substr(gap + 4);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    if (words.empty()) return text.substr(0, gap);
    return text.substr(0, gap) + ": " + words;
}

std::string Lowered(std::string text) {
    // The cast to unsigned char comes first because tolower is undefined for a negative char,
    // which a byte above 127 may be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string ConsoleText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR goes only when an LF follows it: "a\r\nb\r" becomes "a\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
}

bool WriteToStream(std::FILE* stream, const std::string& text) {
    std::string* failure = FailureOf(stream);
    // The first failure is final for the stream, so the reason WriteFailures reports is never
    // overwritten by a later one.
    if (failure != nullptr && !failure->empty()) return false;
    // Cleared so that an error left by some earlier call is not reported as this write's reason.
    errno = 0;
    // The flush counts as part of the write, since a full disk may show only when the buffer goes
    // out. An empty text writes nothing and just flushes, which WriteLine uses to keep the streams
    // in order.
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    if (!written && failure != nullptr)
        *failure = errno != 0 ? std::strerror(errno) : "the stream failed";
    return written;
}

std::string WriteFailures() {
    std::string text;
    if (!outputFailure.empty())
        text += "tessaline: write error on standard output: " + outputFailure + "\n";
    if (!errorFailure.empty())
        text += "tessaline: write error on standard error: " + errorFailure + "\n";
    return text;
}

void ConsoleOperator::AppendLog(const std::string& line) {
    if (!quiet_) AppendAsked(line);
}

void ConsoleOperator::AppendAsked(const std::string& line) {
    // lineShown_ is set by the first line that is not empty, so empty lines after it are written.
    if (line.empty() && !lineShown_) return;
    lineShown_ = true;
    progress_.Hide();
    WriteLine(stdout, line);
}

void ConsoleOperator::ShowAlert(const std::string& text) {
    if (stopped_()) {
        ShowInterrupted();
        return;
    }
    progress_.Hide();
    WriteLine(stderr, "tessaline: " + OneLineAlert(text));
}

void ConsoleOperator::ShowDetailedAlert(const std::string& text, const AlertDetail& detail) {
    // "Cannot read it." with the reason "Access denied.\r\n" and the next step "skipped" gives
    // "Cannot read it: Access denied; skipped." Closing periods are taken off the parts because
    // one is added at the end. ShowAlert writes the line, so a stopped run shows "Interrupted." in
    // its place.
    std::string line = text;
    if (!line.empty() && line.back() == '.') line.pop_back();
    if (!detail.path.empty()) line += ": " + ShownPath(detail.path);
    std::string reason = detail.reason;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (!reason.empty()) line += ": " + reason;
    if (!detail.nextStep.empty()) line += "; " + detail.nextStep;
    ShowAlert(line + ".");
}

void ConsoleOperator::ShowInterrupted() {
    // The flag is shared with ShowAlert, so the notice appears once whichever of the two comes
    // first.
    if (interruptedShown_) return;
    interruptedShown_ = true;
    progress_.Hide();
    WriteLine(stderr, "tessaline: Interrupted.");
}

int ConsoleOperator::AskUser(const std::string& text, unsigned flags) {
    // The job compares the result with the buttons of its own box, so both answers follow the
    // flags: low bits of 1 give OK and Cancel, any others Yes and No.
    const int consent = IsOkCancel(flags) ? kIdOk : kIdYes;
    const int refusal = IsOkCancel(flags) ? kIdCancel : kIdNo;
    // Tested before answer_, so that even --yes agrees to nothing once the run was asked to stop.
    if (stopped_()) return refusal;
    progress_.Hide();
    switch (answer_) {
        case Answer::kUnasked:
            return consent;
        case Answer::kYes:
            if (!quiet_) WriteLine(stderr, text + " yes (--yes)");
            return consent;
        case Answer::kNo:
            WriteLine(stderr, text + " no (--no)");
            return refusal;
        case Answer::kAsk:
            break;
    }
    if (!StandardInputIsTerminal()) {
        WriteLine(stderr, text +
                              "\r\nNot asked: no terminal to answer on. Give --yes to agree "
                              "or --no to decline.");
        return refusal;
    }
    std::fflush(stdout);
    std::string reply;
    // A failed read counts as a refusal, like every reply but the two below; an empty one refuses
    // too.
    if (!ReadAnswerOnTerminal(ConsoleText(text) + " [y/N] ", reply)) return refusal;
    reply = Lowered(reply);
    return reply == "y" || reply == "yes" ? consent : refusal;
}

std::string ConsoleOperator::ShownPath(const std::string& path) const {
    return ConsoleShown(ShownPathText(path));
}

}  // namespace tessaline::cli

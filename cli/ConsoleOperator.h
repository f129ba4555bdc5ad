// The operator of the console program: log lines on standard output, alerts on standard
// error, questions on the terminal or answered by --yes / --no.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Progress.h"
#include "core/Operator.h"

namespace tessaline::cli {

class ConsoleOperator : public Operator {
  public:
    // progress is wiped before every line, so that none is written into it. stopped tells
    // whether the run was asked to stop.
    ConsoleOperator(
        Answer answer, bool quiet, ProgressDisplay& progress,
        std::function<bool()> stopped = [] { return false; })
        : answer_(answer), quiet_(quiet), progress_(progress), stopped_(std::move(stopped)) {}

    // On standard output, unless quiet. The dialog's log opens each run with an empty line, to
    // stand apart from the run before: on the console there is none before, and an empty line
    // before any other is left out.
    void AppendLog(const std::string& line) override;
    // A line that an option asked for (--verbose, --plan's table): shown even when quiet.
    void AppendAsked(const std::string& line);
    // On standard error, after "tessaline: ". Once the run was asked to stop, an alert is the
    // job's word on a step it was refused for that: "Interrupted." stands for the first, and
    // none follows.
    void ShowAlert(const std::string& text) override;
    // text, its closing period giving way to ": " and the path, ": " and the reason, "; " and
    // the next step, in one line.
    void ShowDetailedAlert(const std::string& text, const AlertDetail& detail) override;
    // "Interrupted." as an alert, unless it was shown already.
    void ShowInterrupted();
    // With --yes the consenting button (shown unless quiet), with --no the refusing one (shown),
    // in a dry run the consenting one unshown. Otherwise asked on the terminal: only "y" or
    // "yes" consents. With no terminal to ask on, the question and why it was not asked are
    // shown and the answer is a refusal. Once the run was asked to stop, nothing is asked and
    // the answer is a refusal.
    int AskUser(const std::string& text, unsigned flags) override;
    // The host's spelling, with the bytes that could act on the terminal escaped (ConsoleShown).
    std::string ShownPath(const std::string& path) const override;

  private:
    Answer answer_;
    bool quiet_;
    ProgressDisplay& progress_;
    std::function<bool()> stopped_;
    bool interruptedShown_ = false;
    bool lineShown_ = false;  // on standard output
};

// A text for the console: the jobs' CR LF line breaks become the stream's own.
std::string ConsoleText(const std::string& text);

// Writes the text to the stream and flushes it. Once a write to a stream has failed, nothing more
// is written to it; false then.
bool WriteToStream(std::FILE* stream, const std::string& text);

// One line for each standard stream that a write failed on ("tessaline: write error on standard
// output: No space left on device"); empty when none did.
std::string WriteFailures();

}  // namespace tessaline::cli

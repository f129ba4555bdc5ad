// The operator of the console program: log lines on standard output, alerts on standard
// error, questions on the terminal or answered by --yes / --no.
#pragma once

#include <string>

#include "cli/CommandLine.h"
#include "cli/Progress.h"
#include "core/Operator.h"

namespace tessaline::cli {

class ConsoleOperator : public Operator {
  public:
    // progress is wiped before every line, so that none is written into it.
    ConsoleOperator(Answer answer, bool quiet, ProgressDisplay& progress)
        : answer_(answer), quiet_(quiet), progress_(progress) {}

    void AppendLog(const std::string& line) override;
    void ShowAlert(const std::string& text) override;
    // With --yes the consenting button (shown unless quiet), with --no the refusing one (shown).
    // Otherwise asked on the terminal: only "y" or "yes" consents. With no terminal to ask on,
    // the question and why it was not asked are shown and the answer is a refusal.
    int AskUser(const std::string& text, unsigned flags) override;
    std::string ShownPath(const std::string& path) const override;

  private:
    Answer answer_;
    bool quiet_;
    ProgressDisplay& progress_;
};

// A text for the console: the jobs' CR LF line breaks become the stream's own.
std::string ConsoleText(const std::string& text);

}  // namespace tessaline::cli

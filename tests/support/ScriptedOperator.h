// An operator for tests: records every log line, alert and question in order, answers from a
// script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/Operator.h"

namespace tessaline::testing {

struct OperatorEvent {
    enum class Kind { Log, Alert, Question };
    Kind kind;
    std::string text;
    unsigned flags = 0;  // questions only

    bool operator==(const OperatorEvent& other) const {
        return kind == other.kind && text == other.text && flags == other.flags;
    }
};

OperatorEvent Log(const std::string& text);
OperatorEvent Alert(const std::string& text);
OperatorEvent Question(const std::string& text, unsigned flags);

class ScriptedOperator : public Operator {
  public:
    // Answers for the coming questions, in order. A question with no answer left fails the test.
    void Answer(int button) { answers_.push_back(button); }

    void AppendLog(const std::string& line) override;
    void ShowAlert(const std::string& text) override;
    int AskUser(const std::string& text, unsigned flags) override;

    const std::vector<OperatorEvent>& Events() const { return events_; }
    std::vector<std::string> Alerts() const;
    std::vector<std::string> LogLines() const;

  private:
    std::vector<OperatorEvent> events_;
    std::deque<int> answers_;
};

// gtest prints events readably on mismatch.
void PrintTo(const OperatorEvent& event, std::ostream* os);

}  // namespace tessaline::testing

// Recording operator for the tests.
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tessaline::testing {

// Builds the expected events of a test and the recorded ones with the same three functions, so the
// two compare equal field by field, with flags 0 for logs and alerts. One list holds all kinds,
// which keeps their order relative to each other; the filters copy the texts of a single kind out
// of it.
OperatorEvent Log(const std::string& text) { return {OperatorEvent::Kind::Log, text, 0}; }
OperatorEvent Alert(const std::string& text) { return {OperatorEvent::Kind::Alert, text, 0}; }
OperatorEvent Question(const std::string& text, unsigned flags) {
    return {OperatorEvent::Kind::Question, text, flags};
}

void ScriptedOperator::AppendLog(const std::string& line) { events_.push_back(Log(line)); }

void ScriptedOperator::ShowAlert(const std::string& text) { events_.push_back(Alert(text)); }

int ScriptedOperator::AskUser(const std::string& text, unsigned flags) {
    // Recorded before an answer is sought, so an unexpected question is among the events too.
    events_.push_back(Question(text, flags));
    if (answers_.empty()) {
        // This marks the test as failed but lets it run on, so a button must still be returned.
        ADD_FAILURE() << "unexpected question: " << text;
        return kIdNo;
    }
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::vector<std::string> ScriptedOperator::Alerts() const {
    std::vector<std::string> texts;
    for (const auto& event : events_)
        if (event.kind == OperatorEvent::Kind::Alert) texts.push_back(event.text);
    return texts;
}

std::vector<std::string> ScriptedOperator::LogLines() const {
    std::vector<std::string> texts;
    for (const auto& event : events_)
        if (event.kind == OperatorEvent::Kind::Log) texts.push_back(event.text);
    return texts;
}

void PrintTo(const OperatorEvent& event, std::ostream* os) {
    // Indexed by the value of Kind, so the names must keep the enum's order.
    static const char* const kinds[] = {"Log", "Alert", "Question"};
    *os << kinds[static_cast<int>(event.kind)] << "(\"" << event.text << "\"";
    if (event.kind == OperatorEvent::Kind::Question) *os << ", 0x" << std::hex << event.flags;
    *os << ")";
}

}  // namespace tessaline::testing

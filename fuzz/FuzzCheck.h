// What a fuzz target does when a property fails: says which and stops, so that libFuzzer keeps
// the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Operator.h"

namespace tessaline::fuzz {

inline void Check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

// An operator that keeps the alerts and answers every question with No.
class CountingOperator : public Operator {
  public:
    void AppendLog(const std::string& line) override { logs.push_back(line); }
    void ShowAlert(const std::string& text) override { alerts.push_back(text); }
    int AskUser(const std::string&, unsigned) override { return kIdNo; }

    std::vector<std::string> logs;
    std::vector<std::string> alerts;
};

}  // namespace tessaline::fuzz

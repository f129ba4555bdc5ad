// The operator that the threads of one job share.
#include "core/SharedOperator.h"

namespace tessaline {

// Collects log lines and the first alert from the worker threads under one mutex, and replays them
// to the inner operator in ShowKept. Once alerted_ is set, later lines and alerts are dropped.
void SharedOperator::AppendLog(const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!alerted_) log_.push_back(line);
}

void SharedOperator::ShowAlert(const std::string& text) { ShowDetailedAlert(text, {}); }

void SharedOperator::ShowDetailedAlert(const std::string& text, const AlertDetail& detail) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (alerted_) return;
        alerted_ = true;
        alert_ = text;
        detail_ = detail;
    }
    Stop();
}

int SharedOperator::AskUser(const std::string& text, unsigned flags) {
    (void)text;
    (void)flags;
    return kIdCancel;
}

bool SharedOperator::ShowKept() {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : log_) inner_.AppendLog(line);
    log_.clear();
    if (!alerted_) return true;
    // A second call doesn't show the alert again, but it still returns false, since alerted_ is
    // never reset.
    if (!shown_) inner_.ShowDetailedAlert(alert_, detail_);
    shown_ = true;
    return false;
}

}  // namespace tessaline

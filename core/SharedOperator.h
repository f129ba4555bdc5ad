// The operator that the threads of one job share: the first alert is kept for the thread that
// started them to show, and it stops them all.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/Operator.h"

namespace tessaline {

class SharedOperator : public Operator {
  public:
    // The inner operator's ShownPath is called from any thread; nothing else of it is, until
    // ShowKept.
    explicit SharedOperator(Operator& inner) : inner_(inner) {}

    // Kept only while there is no alert yet; the log belongs to the thread that shows it.
    void AppendLog(const std::string& line) override;
    // The first one is kept and stops the work; any later one follows from it or races it, and
    // is dropped.
    void ShowAlert(const std::string& text) override;
    void ShowDetailedAlert(const std::string& text, const AlertDetail& detail) override;
    // No worker asks: a question would have to wait for the person while the others work on.
    int AskUser(const std::string& text, unsigned flags) override;
    std::string ShownPath(const std::string& path) const override { return inner_.ShownPath(path); }

    // Whether a worker has met a failure (its alert kept, or Stop called).
    bool Stopped() const { return stopped_.load(std::memory_order_acquire); }
    // A failure whose alert is shown elsewhere.
    void Stop() { stopped_.store(true, std::memory_order_release); }
    // On the thread that owns the inner operator, once the workers are done: the kept log
    // lines and the kept alert, in that order. False when an alert was shown.
    bool ShowKept();

  private:
    Operator& inner_;
    std::mutex mutex_;
    std::atomic<bool> stopped_{false};
    bool alerted_ = false;
    bool shown_ = false;
    std::string alert_;
    AlertDetail detail_;
    std::vector<std::string> log_;
};

// Runs work with an operator its workers threads may share; on one thread that is op itself, so
// that nothing is kept back from it. work(Operator&) returns whether it succeeded.
template <typename Work>
bool WithSharedOperator(Operator& op, unsigned workers, Work work) {
    if (workers <= 1) return work(op);
    SharedOperator shared(op);
    const bool done = work(shared);
    return shared.ShowKept() && done;
}

}  // namespace tessaline

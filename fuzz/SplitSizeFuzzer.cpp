// Any text in the disk-size selector: a size in range or exactly one alert, never anything else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "split/SplitRules.h"

namespace {

using tessaline::fuzz::Check;

constexpr std::uint32_t kUntouched = 12345;

// What the parse makes of a text: accepted with its value, or refused with one alert.
bool Parse(const std::string& text, std::uint32_t& megabytes) {
    tessaline::fuzz::CountingOperator op;
    megabytes = kUntouched;
    const bool accepted = tessaline::ParseSplitSize(op, text, megabytes);
    Check(op.logs.empty(), "the parse logs nothing");
    Check(op.alerts.size() == (accepted ? 0u : 1u), "one alert when refused, none when accepted");
    if (!accepted) Check(megabytes == kUntouched, "a refusal leaves the size as it was");
    return accepted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::uint32_t megabytes = 0;
    if (!Parse(text, megabytes)) return 0;
    Check(megabytes >= tessaline::kSmallestSplitSize && megabytes <= tessaline::kLargestSplitSize,
          "an accepted size lies in range");
    // The size as the list shows it, alone or with a label, reads back as the same size.
    for (const std::string& shown :
         {std::to_string(megabytes), std::to_string(megabytes) + " (" + text + ")",
          " \t" + std::to_string(megabytes) + "\t "}) {
        std::uint32_t again = 0;
        Check(Parse(shown, again) && again == megabytes, "the size reads back as itself");
    }
    return 0;
}

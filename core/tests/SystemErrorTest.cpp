// The alert for a failed platform call: context, an empty line, the system's words.
#include <gtest/gtest.h>

#include "core/SystemError.h"
#include "core/tests/VolumeFixture.h"

namespace tessaline::testing {
namespace {

// A file system whose only business here is the system's words.
class WordsFileSystem : public FaultFileSystem {
  public:
    // Calls that are not overridden go through to the given file system, so real codes keep their
    // real words.
    explicit WordsFileSystem(FileSystem& real) : FaultFileSystem(real) {}
    bool FormatSystemMessage(std::uint32_t code, std::string& text) override {
        // Noted before any answer is chosen, so the list holds made-up and real codes alike, in
        // the order they were asked.
        asked.push_back(code);
        if (code == 0xE0000001) {
            text = "No line break at all";
            return true;
        }
        if (code == 0xE0000002) {
            text = "First line\r\nsecond line\r\n";
            return true;
        }
        if (code == 0xE0000003) {
            // The call succeeds without giving any words, which is a different case from a code
            // the system does not know.
            text = "";
            return true;
        }
        return FaultFileSystem::FormatSystemMessage(code, text);
    }
    std::vector<std::uint32_t> asked;
};

class SystemError : public VolumeTest {};

// The fallback is used when the system has no words or gives an empty text. It shows the code in
// hexadecimal and then its low 16 bits in decimal: 70000 is 0x00011170, whose low half 0x1170 is
// 4464.
TEST_F(SystemError, TheTextIsTheSystemsFirstLineOrTheFallback) {
    WordsFileSystem words(volume.fs());
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {kErrorAccessDenied, "Access denied."},
        {kErrorAlreadyExists, "File already exists."},
        {70000, "Unknown error code 0x00011170 (4464)"},
        {0xE0000001, "No line break at all"},
        {0xE0000002, "First line"},
        {0xE0000003, "Unknown error code 0xE0000003 (3)"},
        {0xFFFFFFFF, "Unknown error code 0xFFFFFFFF (65535)"},
    };
    // The codes are asked in table order, which the list of asked codes below relies on.
    for (const Case& c : cases) EXPECT_EQ(SystemErrorText(words, c.code), c.text) << c.code;
    // Every code goes to the system unchanged.
    EXPECT_EQ(words.asked, (std::vector<std::uint32_t>{5, 183, 70000, 0xE0000001, 0xE0000002,
                                                       0xE0000003, 0xFFFFFFFF}));
}

// The context is taken as it stands, without an added full stop, and each report gives exactly one
// alert.
TEST_F(SystemError, TheAlertHasTheContextAnEmptyLineAndTheWords) {
    std::string context = "Unable to remove file " + volume.Path("r.txt");
    ReportSystemError(op, fs, context, kErrorAccessDenied);
    ReportSystemError(op, fs, "Unable to enumerate folder C:\\x", 70000);
    EXPECT_EQ(op.Events(),
              (std::vector<OperatorEvent>{
                  Alert(context + "\r\n\r\nAccess denied."),
                  Alert("Unable to enumerate folder C:\\x\r\n\r\nUnknown error code 0x00011170 "
                        "(4464)")}));
}

TEST_F(SystemError, TheLastErrorIsReadAtTheMomentOfTheCall) {
    // The failing look sets the error that the next call reads. Another file system call between
    // the two could replace it.
    EXPECT_EQ(fs.GetFileAttributesA(volume.Path("missing\\x")), kInvalidFileAttributes);
    ReportLastError(op, fs, "Cannot check file system type for the specified folder.");
    EXPECT_EQ(op.Alerts(), std::vector<std::string>{"Cannot check file system type for the "
                                                    "specified folder.\r\n\r\nPath not found."});
}

}  // namespace
}  // namespace tessaline::testing

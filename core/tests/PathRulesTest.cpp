// The normal form of folder texts and which of them are valid.
#include <gtest/gtest.h>

#include "core/PathRules.h"
#include "tests/support/ScriptedOperator.h"

namespace tessaline::testing {
namespace {

struct NormalCase {
    const char* typed;
    const char* normal;
};

TEST(NormalizeFolderPath, BringsTextsToTheOneNormalForm) {
    const NormalCase cases[] = {
        {"  c:/Data//Photos/", "c:\\Data\\Photos"},
        {"C:/", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\\\", "C:\\"},
        {"C:\\\\\\", "C:\\"},
        {"C:\\Data", "C:\\Data"},
        {"", ""},
        {"   ", ""},
        {"\t \t", ""},
        {"\\\\server\\share\\folder", "\\server\\share\\folder"},
        {"D:data", "D:data"},
        {"C:\\My Documents\\", "C:\\My Documents"},
        {"C:\\My Documents \t", "C:\\My Documents"},
        {"\tC:\\a\\..\\b\\", "C:\\a\\..\\b"},
        {"c:\\data", "c:\\data"},
        {"C:\\Data\\ \\", "C:\\Data\\ "},
        {"C:\\Data\\   ", "C:\\Data"},
        {"C://Data///x", "C:\\Data\\x"},
        {"/", ""},
        {"\\", ""},
        // A bare drive keeps its colon, so that its refusal shows it as typed.
        {"C:", "C:"},
        {" name: ", "name:"},
        {"C:\\caf\xC3\xA9\\", "C:\\caf\xC3\xA9"},
    };
    for (const NormalCase& c : cases) {
        // NormalizeFolderPath rewrites its argument in place, so each row needs its own copy.
        std::string text = c.typed;
        NormalizeFolderPath(text);
        EXPECT_EQ(text, c.normal) << "typed: [" << c.typed << "]";
        // The normal form is a fixed point, but for a blank that only the removed backslash
        // kept from the end.
        std::string again = text;
        NormalizeFolderPath(again);
        if (text.empty() || text.back() != ' ') {
            EXPECT_EQ(again, text) << "typed: [" << c.typed << "]";
        }
    }
}

struct ValidityCase {
    const char* text;
    bool valid;
};

TEST(IsValidFolderName, AcceptsDrivePathsAndRefusesTheRestWithOneAlert) {
    const ValidityCase cases[] = {
        {"C:\\", true},    {"c:\\data", true}, {"Z:\\a\\b", true}, {"", false},
        {"C:", false},     {"D:data", false},  {"1:\\x", false},   {"\\server\\share", false},
        {"CC:\\x", false}, {":\\x", false},    {"C;\\x", false},   {"\xC3\xA9:\\x", false},
    };
    for (const ValidityCase& c : cases) {
        // A fresh operator for each row keeps one row's alert from being counted for the next.
        ScriptedOperator op;
        // This check takes no operator and so only answers. IsValidFolderName must give the same
        // answer and add the alert for a refusal.
        EXPECT_EQ(BeginsWithDriveRoot(c.text), c.valid) << "[" << c.text << "]";
        EXPECT_EQ(IsValidFolderName(op, c.text), c.valid) << "[" << c.text << "]";
        if (c.valid)
            EXPECT_TRUE(op.Events().empty()) << "[" << c.text << "]";
        else
            EXPECT_EQ(
                op.Events(),
                std::vector<OperatorEvent>{Alert(std::string("Invalid folder name: ") + c.text)})
                << "[" << c.text << "]";
    }
}

}  // namespace
}  // namespace tessaline::testing

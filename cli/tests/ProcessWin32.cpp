// The console program as a child process on Windows: its streams go to files.
#include <string>

#include "cli/tests/Process.h"
#include "core/WindowsSupport.h"

namespace tessaline::cli::testing {

namespace {

// One argument as the run-time library's parser reads it back: quotes around it when it holds a
// blank or a quote or is empty, a quote escaped, backslashes doubled only before a quote.
std::string Quoted(const std::string& argument) {
    // Without quotes around it, an argument's backslashes are literal, even at its end.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // The backslashes held back are written once the next character is known. One before a
        // quote becomes three and then the quote, which reads back as one backslash and a quote;
        // one before a letter stays one.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Backslashes at the end stand before the closing quote, so they are doubled to keep it from
    // being escaped: two become four.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string TemporaryFile(const std::string& content) {
    char folder[MAX_PATH];
    char path[MAX_PATH];
    // With 0 as the number, GetTempFileNameA picks an unused name and creates the file, which
    // reserves it.
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "tcl", 0, path) == 0)
        return "";
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        if (!content.empty())
            WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        // Opened with no sharing, so it must be closed before Inheritable can open the same path.
        CloseHandle(file);
    }
    return path;
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
    // TRUE marks the handle as inheritable; without it the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadAndRemove(const std::string& path) {
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        // A successful read of zero bytes is the end of the file.
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
            text.append(buffer, read);
        CloseHandle(file);
    }
    DeleteFileA(path.c_str());
    return text;
}

}  // namespace

// The build names it by its host path; Wine's drive Z is the host's root.
std::string ProgramPath() {
    std::string path = TESSALINE_CLI_PROGRAM;
    // "/build/cli" becomes "Z:/build/cli" here and "Z:\build\cli" after the loop.
    if (!path.empty() && path[0] == '/') path.insert(0, "Z:");
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::string& workingFolder) {
    ProcessResult result;
    const std::string in = TemporaryFile(input);
    const std::string out = TemporaryFile("");
    const std::string err = TemporaryFile("");
    HANDLE inHandle = Inheritable(in, GENERIC_READ, OPEN_EXISTING);
    HANDLE outHandle = Inheritable(out, GENERIC_WRITE, TRUNCATE_EXISTING);
    HANDLE errHandle = Inheritable(err, GENERIC_WRITE, TRUNCATE_EXISTING);

    // The program comes first because the child takes its argument zero from the command line.
    std::string commandLine = Quoted(program);
    for (const std::string& argument : arguments) commandLine += " " + Quoted(argument);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // Without this flag the three handles below are ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inHandle;
    startup.hStdOutput = outHandle;
    startup.hStdError = errHandle;
    PROCESS_INFORMATION process = {};
    // Detached from any console, so that the program finds no terminal to ask on.
    if (CreateProcessA(
            program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
            workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process)) {
        // The wait is in milliseconds, so this is the minute that RunProcess promises.
        if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            result.finished = true;
            result.exitCode = static_cast<int>(code);
        } else {
            TerminateProcess(process.hProcess, 255);
            // Termination is only requested by the call above; this gives the process time to go
            // and let go of its files. finished stays false and exitCode stays -1.
            WaitForSingleObject(process.hProcess, 5000);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Closed before the deletes: these handles do not share delete access, so an open one would
    // make DeleteFileA fail.
    for (HANDLE handle : {inHandle, outHandle, errHandle})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    DeleteFileA(in.c_str());
    // Reading also deletes the file, so each stream can be collected just once. When the program
    // could not be started, the result keeps finished false.
    result.out = WithoutCarriageReturns(ReadAndRemove(out));
    result.err = WithoutCarriageReturns(ReadAndRemove(err));
    return result;
}

}  // namespace tessaline::cli::testing

// The settings store in one small text file of the current user.
#include "settings/FileSettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tessaline {
namespace {

// Far beyond what six values of the dialog ever need; a file larger than this is not ours to
// read into memory, and the next write replaces it.
constexpr std::size_t kFileSizeLimit = 1 << 20;

struct StoredValue {
    std::string name;
    std::string encodedText;  // as it stands in the file, decoded only when read
};

enum class FileState { Loaded, Unreadable };

bool NeedsEscape(char c) { return c == '%' || c == '=' || c == '\r' || c == '\n' || c == '\0'; }

std::string Encode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (NeedsEscape(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// False for a broken escape, which only a damaged or hand-edited file holds.
bool Decode(const std::string& encoded, std::string& text) {
    text.clear();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            text += encoded[i];
            continue;
        }
        if (encoded.size() - i < 3) return false;
        const int high = HexDigit(encoded[i + 1]);
        const int low = HexDigit(encoded[i + 2]);
        if (high < 0 || low < 0) return false;
        text += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Lines without "=" or with a broken name are skipped; of two lines with one name the later
// counts, as it would had the file been written line by line.
std::vector<StoredValue> Parse(const std::string& content) {
    std::vector<StoredValue> values;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t equals = line.find('=');
        std::string name;
        if (equals == std::string::npos || !Decode(line.substr(0, equals), name)) continue;
        std::string encodedText = line.substr(equals + 1);
        bool replaced = false;
        for (StoredValue& value : values) {
            if (value.name == name) {
                value.encodedText = std::move(encodedText);
                replaced = true;
                break;
            }
        }
        if (!replaced) values.push_back({std::move(name), std::move(encodedText)});
    }
    return values;
}

// A missing file holds no values. A file that exists but cannot be read is Unreadable, so that
// a write does not replace values it could not see; an oversized one counts as holding none.
FileState Load(const std::string& path, std::vector<StoredValue>& values) {
    values.clear();
    if (path.empty()) return FileState::Loaded;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileState::Loaded : FileState::Unreadable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FileState::Unreadable;
    }
    std::string content;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return FileState::Unreadable;
        }
        if (got == 0) break;
        content.append(chunk, static_cast<std::size_t>(got));
        if (content.size() > kFileSizeLimit) {
            close(fd);
            return FileState::Loaded;
        }
    }
    close(fd);
    values = Parse(content);
    return FileState::Loaded;
}

// Makes every missing folder on the way to the file, private to the user as configuration
// folders should be.
bool MakeParentFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = write(fd, content.data() + done, content.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& content) {
    if (!MakeParentFolders(path)) return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, content) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string UserSettingsFilePath(const char* xdgConfigHome, const char* home) {
    // A relative $XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    std::string configHome;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        configHome = xdgConfigHome;
    } else if (home != nullptr && home[0] != '\0') {
        configHome = std::string(home) + "/.config";
    } else {
        return {};
    }
    return configHome + "/tessaline/UserSettings";
}

std::string DefaultUserSettingsFilePath() {
    const char* home = std::getenv("HOME");
    std::string passwordHome;
    if (home == nullptr || home[0] == '\0') {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            passwordHome = found->pw_dir;
        }
        home = passwordHome.c_str();
    }
    return UserSettingsFilePath(std::getenv("XDG_CONFIG_HOME"), home);
}

FileSettingsStore::FileSettingsStore(std::string filePath) : filePath_(std::move(filePath)) {}

bool FileSettingsStore::WriteSetting(const std::string& name, const std::string& text) {
    if (filePath_.empty()) return false;
    std::vector<StoredValue> values;
    if (Load(filePath_, values) != FileState::Loaded) return false;
    bool replaced = false;
    for (StoredValue& value : values) {
        if (value.name == name) {
            value.encodedText = Encode(text);
            replaced = true;
        }
    }
    if (!replaced) values.push_back({name, Encode(text)});
    std::string content;
    for (const StoredValue& value : values) {
        content += Encode(value.name) + '=' + value.encodedText + '\n';
    }
    return ReplaceFile(filePath_, content);
}

std::string FileSettingsStore::ReadSetting(const std::string& name) {
    std::vector<StoredValue> values;
    if (Load(filePath_, values) != FileState::Loaded) return {};
    for (const StoredValue& value : values) {
        if (value.name != name) continue;
        std::string text;
        if (!Decode(value.encodedText, text) || text.size() > kSettingTextLimit) return {};
        // A value holds text only; a stored zero byte ends it, as it would in the registry.
        return text.substr(0, text.find('\0'));
    }
    return {};
}

std::unique_ptr<SettingsStore> MakeUserSettingsStore() {
    return std::make_unique<FileSettingsStore>();
}

}  // namespace tessaline

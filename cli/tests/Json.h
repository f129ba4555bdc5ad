// Just enough of a JSON reader to take the program's plan apart: objects, arrays, strings,
// whole non-negative numbers, true, false and null. Anything else is refused.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessaline::cli::testing {

// Turns text into a tree of Json nodes by recursive descent; in each node kind tells which other
// member holds the value. Read starts a reader at offset 0, and the helpers move the shared offset
// at_ forward as they consume characters. Value picks a branch from the next character and calls
// itself for array items and object fields. A failed parse is passed up to Read without undoing
// what was stored, so the target is meaningful only after true.
struct Json {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    bool boolean = false;
    std::uint64_t number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // The field of an object; a null value when there is none.
    const Json& operator[](const std::string& name) const {
        // Static, so the returned reference outlives the call. Its own fields are empty, so a
        // chain of lookups through an absent name keeps giving null.
        static const Json kMissing;
        auto found = fields.find(name);
        return found == fields.end() ? kMissing : found->second;
    }
};

class JsonReader {
  public:
    // True when the whole text is one value, with blanks around it at most.
    static bool Read(const std::string& text, Json& value) {
        JsonReader reader(text);
        // The text must be used up after the value: "1 2" stops at offset 2 of 3 and is refused.
        return reader.Value(value) && (reader.SkipBlanks(), reader.at_ == text.size());
    }

  private:
    explicit JsonReader(const std::string& text) : text_(text) {}

    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    // Blanks stay skipped on a mismatch but the character is not consumed, so a caller can try ','
    // and then the closing bracket.
    bool Take(char c) {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool Word(const char* word) {
        const std::string w = word;
        // compare stops at the end of the text, so a cut-off word is simply unequal.
        if (text_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    bool String(std::string& out) {
        if (!Take('"')) return false;
        out.clear();
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // The cast matters where char is signed: UTF-8 bytes would be negative and be refused
            // as control bytes.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            static const std::string kPlain = "\"\\/";
            if (kPlain.find(e) != std::string::npos) {
                out.push_back(e);
            } else if (e == 'n' || e == 't' || e == 'r' || e == 'b' || e == 'f') {
                out.push_back(e == 'n'   ? '\n'
                              : e == 't' ? '\t'
                              : e == 'r' ? '\r'
                              : e == 'b' ? '\b'
                                         : '\f');
            } else if (e == 'u' && at_ + 4 <= text_.size()) {
                // "DCFF" gives 0xDCFF, and taking off 0xDC00 leaves the byte 0xFF; "001F" is below
                // 0x80 and is kept as it is. A code such as 00E9 is refused, since nothing here
                // encodes to UTF-8.
                const unsigned long code = std::stoul(text_.substr(at_, 4), nullptr, 16);
                at_ += 4;
                // The program escapes control bytes, and a byte that is no UTF-8 as U+DC80 +
                // byte: read back as that byte.
                if (code >= 0xDC80 && code <= 0xDCFF)
                    out.push_back(static_cast<char>(code - 0xDC00));
                else if (code < 0x80)
                    out.push_back(static_cast<char>(code));
                else
                    return false;
            } else {
                return false;
            }
        }
        return false;
    }
    bool Value(Json& value) {
        SkipBlanks();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            value.kind = Json::Kind::kObject;
            // The empty object is settled before the loop, which demands a name each time round
            // and so refuses a trailing comma.
            if (Take('}')) return true;
            do {
                std::string name;
                if (!String(name) || !Take(':') || !Value(value.fields[name])) return false;
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            ++at_;
            value.kind = Json::Kind::kArray;
            if (Take(']')) return true;
            do {
                // The item is parsed in place. The reference stays valid because nested arrays
                // grow their own vectors, not this one.
                value.items.emplace_back();
                if (!Value(value.items.back())) return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '"') {
            value.kind = Json::Kind::kString;
            return String(value.text);
        }
        if (c >= '0' && c <= '9') {
            value.kind = Json::Kind::kNumber;
            // "204" builds up as 2, 20, 204 from the initial 0. In "1.5" the '.' is left over and
            // makes the caller fail.
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                value.number = value.number * 10 + static_cast<std::uint64_t>(text_[at_++] - '0');
            return true;
        }
        if (Word("true") || Word("false")) {
            value.kind = Json::Kind::kBool;
            // Both words end in 'e', so the letter before it decides: 'u' in true, 's' in false.
            value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return true;
        }
        // kind needs no setting here, as a new Json already is kNull.
        return Word("null");
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace tessaline::cli::testing

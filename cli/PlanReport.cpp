// A Split plan as a table and as JSON.
#include "cli/PlanReport.h"

#include <cstdio>

#include "cli/ShownText.h"
#include "core/Counted.h"
#include "split/SplitRules.h"

namespace tessaline::cli {

namespace {

// The word for each order, the same in the table and in the JSON. The last case leaves the switch
// instead of returning, so that the function ends in a return on every path; a value the switch
// does not name would also read as "folders".
const char* OrderName(SplitOrder order) {
    switch (order) {
        case SplitOrder::kKeep:
            return "keep";
        case SplitOrder::kFewest:
            return "fewest";
        case SplitOrder::kFolders:
            break;
    }
    return "folders";
}

// One line of the table, names to the left and figures to the right. With sectors null the line
// has no such column. The argument order is not the column order: full is printed last in both
// forms. The widths are minimums, so a longer text pushes the rest of its line to the right, and
// snprintf cuts the whole at 159 characters.
std::string Row(const std::string& name, const std::string& files, const std::string& bytes,
                const std::string& full, const std::string* sectors = nullptr) {
    char line[160];
    if (sectors != nullptr)
        std::snprintf(line, sizeof line, "%-10s %8s %16s %10s %5s", name.c_str(), files.c_str(),
                      bytes.c_str(), sectors->c_str(), full.c_str());
    else
        std::snprintf(line, sizeof line, "%-10s %8s %16s %5s", name.c_str(), files.c_str(),
                      bytes.c_str(), full.c_str());
    return line;
}

// A JSON array with one text to a line. indent is that of the line the array's key stands on: the
// items go two blanks deeper and the closing bracket returns to it. shown turns a path into its
// host form first, and JsonString escapes the result.
std::string JsonStrings(const std::vector<std::string>& texts,
                        const std::function<std::string(const std::string&)>& shown,
                        const std::string& indent) {
    if (texts.empty()) return "[]";
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i == 0 ? "\n" : ",\n") + indent + "  " + JsonString(shown(texts[i]));
    return out + "\n" + indent + "]";
}

}  // namespace

// The texts of paths go into the lines as they are, so whatever the terminal needs escaped must be
// escaped by the functions in paths.
std::vector<std::string> PlanTable(const SplitPlan& plan, const PlanPaths& paths) {
    std::vector<std::string> lines;
    const std::uint64_t sectors = plan.capacity / SplitBlockSize;
    // Mebibytes only when they divide evenly, so that the figure is exact; any other capacity is
    // given in bytes.
    std::string size = plan.capacity % kBytesPerMegabyte == 0
                           ? std::to_string(plan.capacity / kBytesPerMegabyte) + " MiB"
                           : std::to_string(plan.capacity) + " bytes";
    // An image or a named medium is measured in sectors instead, with the medium's name in front
    // when there is one.
    if (plan.image || !plan.medium.empty())
        size =
            (plan.medium.empty() ? "" : plan.medium + ", ") + std::to_string(sectors) + " sectors";
    lines.push_back("Planning folder " + paths.source + " to " + paths.target + " in disks of " +
                    size + ", order " + OrderName(plan.order) + " ...");
    for (const std::string& file : plan.changedSincePlaced)
        lines.push_back("Changed since it was placed: " + paths.inSource(file));
    for (const std::string& file : plan.noLongerInSource)
        lines.push_back("No longer in the source: " + paths.inTarget(file));
    const std::string sectorsHeading = "Sectors";
    // Heading and disk rows pass their sectors under the same condition, plan.image; otherwise the
    // columns would not line up.
    lines.push_back(Row("Disk", "Files", "Bytes", "Full", plan.image ? &sectorsHeading : nullptr));
    for (const PlannedDisk& disk : plan.disks) {
        const std::string image = std::to_string(disk.imageSectors);
        lines.push_back(Row(disk.folderName, std::to_string(disk.fileCount),
                            std::to_string(disk.bytesUsed), std::to_string(disk.percentFull) + "%",
                            plan.image ? &image : nullptr));
    }
    lines.push_back(Counted(plan.fileCount, "file") + ", " + std::to_string(plan.totalBytes) +
                    " bytes in blocks of 2048.");
    if (!plan.tooLarge.empty()) {
        lines.push_back("Too large for a disk:");
        for (const std::string& file : plan.tooLarge) lines.push_back("  " + paths.inSource(file));
    }
    // Only the first count carries its noun: "Order keep makes 3 disks, order fewest 2, order
    // folders 4."
    lines.push_back("Order keep makes " + Counted(plan.keepDiskCount, "disk") + ", order fewest " +
                    std::to_string(plan.fewestDiskCount) + ", order folders " +
                    std::to_string(plan.foldersDiskCount) + ".");
    // The table names spread folders for this order alone, while the JSON lists them under every
    // order.
    if (plan.order == SplitOrder::kFolders && !plan.spreadFolders.empty()) {
        lines.push_back(Counted(plan.spreadFolders.size(), "folder") +
                        " larger than a disk, spread over more than one:");
        for (const std::string& folder : plan.spreadFolders)
            lines.push_back("  " + paths.inSource(folder));
    }
    return lines;
}

// Members that depend on the plan are left out rather than written as null: medium,
// capacitySectors, each disk's sectors and the two lists of a plan that adds.
std::string PlanJson(const SplitPlan& plan, const PlanPaths& paths) {
    std::string out = "{\n";
    out += "  \"source\": " + JsonString(paths.source) + ",\n";
    out += "  \"target\": " + JsonString(paths.target) + ",\n";
    out += "  \"order\": \"" + std::string(OrderName(plan.order)) + "\",\n";
    out += "  \"capacity\": " + std::to_string(plan.capacity) + ",\n";
    // The medium's name is put between the quotes unescaped, so it must hold no quote, backslash
    // or control character.
    if (!plan.medium.empty()) out += "  \"medium\": \"" + plan.medium + "\",\n";
    out += std::string("  \"image\": \"") + (plan.image ? "iso" : "none") + "\",\n";
    if (plan.image)
        out += "  \"capacitySectors\": " + std::to_string(plan.capacity / SplitBlockSize) + ",\n";
    out += "  \"files\": " + std::to_string(plan.fileCount) + ",\n";
    out += "  \"bytes\": " + std::to_string(plan.totalBytes) + ",\n";
    out += "  \"estimate\": " + std::to_string(plan.estimate) + ",\n";
    out += "  \"disks\": [";
    for (std::size_t i = 0; i < plan.disks.size(); ++i) {
        const PlannedDisk& disk = plan.disks[i];
        out += i == 0 ? "\n" : ",\n";
        // The five blanks given to JsonStrings match those before "paths", which puts the files at
        // seven.
        out += "    {\"name\": " + JsonString(disk.folderName) +
               ", \"files\": " + std::to_string(disk.fileCount) +
               ", \"bytes\": " + std::to_string(disk.bytesUsed) +
               (plan.image ? ", \"sectors\": " + std::to_string(disk.imageSectors) : "") +
               ", \"percentFull\": " + std::to_string(disk.percentFull) +
               ",\n     \"paths\": " + JsonStrings(disk.files, paths.relative, "     ") + "}";
    }
    // The opening bracket was written without a line break, so a plan without disks reads "disks":
    // [] on one line.
    out += plan.disks.empty() ? "],\n" : "\n  ],\n";
    out += "  \"tooLarge\": " + JsonStrings(plan.tooLarge, paths.relative, "  ") + ",\n";
    out += "  \"keepDisks\": " + std::to_string(plan.keepDiskCount) + ",\n";
    out += "  \"fewestDisks\": " + std::to_string(plan.fewestDiskCount) + ",\n";
    out += "  \"foldersDisks\": " + std::to_string(plan.foldersDiskCount) + ",\n";
    // No comma here, since this may be the last member: the lists below bring theirs in front, and
    // the line break after them closes either form.
    out += "  \"spreadFolders\": " + JsonStrings(plan.spreadFolders, paths.relative, "  ");
    if (plan.adds) {
        out += ",\n  \"changedSincePlaced\": " +
               JsonStrings(plan.changedSincePlaced, paths.relative, "  ");
        out += ",\n  \"noLongerInSource\": " +
               JsonStrings(plan.noLongerInSource, paths.relative, "  ");
    }
    out += "\n";
    return out + "}\n";
}

// The line comes back without a line break of its own. On false it may hold part of the text and
// must not be used.
bool GraftPointLine(const std::string& onDisc, const std::string& onHost, std::string& line) {
    // Appends to out, so that both paths build up one line.
    const auto escaped = [](const std::string& path, std::string& out) {
        for (char c : path) {
            if (c == '\n' || c == '\r') return false;
            if (c == '\\' || c == '=') out.push_back('\\');
            out.push_back(c);
        }
        return true;
    };
    line.clear();
    if (!escaped(onDisc, line)) return false;
    // Added unescaped, so it is the one equals sign without a backslash: "/a=b" from "/src/a=b"
    // gives "/a\=b=/src/a\=b".
    line.push_back('=');
    return escaped(onHost, line);
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const unsigned char byte = static_cast<unsigned char>(c);
        char32_t code = 0;
        // ASCII has length 1 without a look at what follows. Zero means that no valid sequence
        // starts here, so the escape below only meets bytes from 0x80 up.
        const std::size_t length = byte < 0x80 ? 1 : Utf8Sequence(text, at, code);
        if (length == 0) {
            // The byte as a lone low surrogate, U+DC80 to U+DCFF: no character is spelled so,
            // and a reader gets every name back apart.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", 0xDC00u + byte);
            out += escape;
        } else if (length > 1) {
            out.append(text, at, length);
            // The loop itself steps over the last byte of the sequence.
            at += length - 1;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace tessaline::cli

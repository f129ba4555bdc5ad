// The sectors of a disk's ISO 9660 image, from the structures the two mastering programs write.
#include "split/IsoImage.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

namespace tessaline {

namespace {

// The variants a count keeps, as IsoImageCount numbers them.
constexpr int kGenisoimage = 0;
constexpr int kXorriso = 1;
constexpr int kXorrisoLevelThree = 2;

constexpr std::uint64_t kSector = kIsoSectorSize;
constexpr std::uint64_t kSystemArea = 16;            // sectors before the first volume descriptor
constexpr std::uint64_t kDescriptors = 3;            // primary, Joliet, terminator
constexpr std::uint64_t kPadding = 150;              // both programs pad the image by 300 KiB
constexpr std::uint64_t kRecordBase = 33;            // a directory record before its identifier
constexpr std::uint64_t kRecordLimit = 254;          // records are of even length, at most 255
constexpr std::uint64_t kContinuation = 28;          // CE: where the rest of a record's fields are
constexpr std::uint64_t kExtensionsReference = 237;  // ER of RRIP_1991A, in a continuation area
constexpr std::uint64_t kJolietLongest = 103;        // characters of a Joliet long name
// The largest extent of a file; larger ones go in several, each with its own record.
constexpr std::uint64_t kLargestExtent = 0xFFFFF800;
constexpr std::uint64_t kLevelThreeSize = std::uint64_t{1} << 32;
// genisoimage moves a folder this many levels below the top into rr_moved.
constexpr std::uint32_t kRelocationDepth = 8;

std::uint64_t Even(std::uint64_t n) { return n + (n & 1); }

std::uint64_t SectorsOf(std::uint64_t bytes) { return (bytes + kSector - 1) / kSector; }

// genisoimage never fills a directory's sector to its last byte.
constexpr std::uint64_t kSectorRoom = kSector - 1;

// Records of at most largest bytes, none crossing a sector, in any order: each sector but the
// last loses less than a record at its end.
std::uint64_t PackedBound(std::uint64_t bytes, std::uint64_t largest) {
    if (bytes == 0) return 0;
    if (bytes <= kSectorRoom) return 1;
    return (bytes - 1) / (kSectorRoom + 1 - largest) + 1;
}

bool LevelThree(int variant) { return variant == kXorrisoLevelThree; }

char IsoCharacter(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') return c;
    return '_';
}

std::string IsoCharacters(std::string_view text, std::size_t most) {
    std::string mapped;
    for (std::size_t i = 0; i < text.size() && i < most; ++i)
        mapped.push_back(IsoCharacter(text[i]));
    return mapped;
}

// A name as an ISO 9660 identifier, byte by byte (genisoimage maps each byte of a multibyte
// character, xorriso each character: never more). A file's ends in a version, ";1".
struct Identifier {
    std::string text;
    std::size_t base = 0;      // the characters before the extension
    std::size_t mostBase = 0;  // as many as the base may grow to when made unique
};

Identifier IsoIdentifierOf(std::string_view name, bool isFolder, bool levelThree) {
    std::size_t dot = name.rfind('.');
    if (dot == 0) dot = std::string_view::npos;  // a leading dot is part of the name
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    Identifier id;
    std::string ext;
    if (levelThree) {
        ext = IsoCharacters(extension, 30);
        const std::size_t room = 31 - (ext.empty() && isFolder ? 0 : ext.size() + 1);
        id.mostBase = std::max<std::size_t>(room, 1);
    } else {
        ext = IsoCharacters(extension, 3);
        id.mostBase = 8;
    }
    id.text = IsoCharacters(stem, id.mostBase);
    id.base = id.text.size();
    if (!isFolder || !ext.empty()) id.text += "." + ext;
    if (!isFolder) id.text += ";1";
    return id;
}

// The identifier's length once made unique, as both programs do with digits in the base.
std::size_t UniqueLength(const Identifier& id) {
    return id.text.size() + std::min(id.mostBase, id.base + 3) - id.base;
}

// The same from the name alone, without making the identifier.
std::size_t UniqueLength(std::string_view name, bool isFolder, bool levelThree) {
    std::size_t dot = name.rfind('.');
    if (dot == 0) dot = std::string_view::npos;
    const std::size_t stem = dot == std::string_view::npos ? name.size() : dot;
    const std::size_t extension = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    const std::size_t ext = std::min<std::size_t>(extension, levelThree ? 30 : 3);
    const std::size_t mostBase =
        levelThree ? std::max<std::size_t>(31 - (ext == 0 && isFolder ? 0 : ext + 1), 1) : 8;
    const std::size_t base = std::min(stem, mostBase);
    const std::size_t length = base + (!isFolder || ext > 0 ? 1 + ext : 0) + (isFolder ? 0 : 2);
    return length + std::min(mostBase, base + 3) - base;
}

// Rock Ridge's fields split into pieces of at most this much content each.
constexpr std::uint64_t kFieldContent = 250;
std::uint64_t FieldBytes(std::uint64_t content) {
    return content + 5 * std::max<std::uint64_t>(1, (content + kFieldContent - 1) / kFieldContent);
}

// The component records of a symbolic link's target (SL).
std::uint64_t LinkContent(std::string_view target) {
    std::uint64_t bytes = 0;
    if (!target.empty() && target.front() == '/') bytes += 2;
    std::size_t at = 0;
    while (at <= target.size()) {
        std::size_t end = target.find('/', at);
        if (end == std::string_view::npos) end = target.size();
        if (end > at) bytes += 2 + (end - at);
        at = end + 1;
    }
    return bytes;
}

// One directory record of the ISO 9660 tree and what its fields leave to a continuation area.
struct Record {
    std::uint64_t length = 0;
    std::uint64_t continued = 0;
};

// Fields of a record in a program's order; a name and a link split where room ends.
struct Field {
    std::uint64_t bytes;    // whole
    std::uint64_t content;  // of a field that splits, else 0
};

// genisoimage: RR, NM, PX, SL, TF, then what relocation adds, in at most 156 bytes of the
// record; where they do not fit, a CE follows and the rest is continued, a name or a link split
// where the room ends.
Record GenisoimageRecord(std::uint64_t identifier, std::uint64_t nameBytes, bool link,
                         std::uint64_t linkContent, std::uint64_t extra) {
    constexpr std::uint64_t kBudget = 156;
    const std::uint64_t base = kRecordBase + identifier + (identifier % 2 == 0 ? 1 : 0);
    Field fields[6];
    std::size_t count = 0;
    fields[count++] = {5, 0};
    if (nameBytes > 0) fields[count++] = {FieldBytes(nameBytes), nameBytes};
    fields[count++] = {36, 0};
    if (link) fields[count++] = {FieldBytes(linkContent), linkContent};
    fields[count++] = {26, 0};
    if (extra > 0) fields[count++] = {extra, 0};
    std::uint64_t whole = 0;
    for (std::size_t i = 0; i < count; ++i) whole += fields[i].bytes;
    if (whole <= kBudget) return {Even(base + whole), 0};
    Record record;
    std::uint64_t used = 0;
    std::size_t i = 0;
    for (; i < count; ++i) {
        if (used + fields[i].bytes <= kBudget) {
            used += fields[i].bytes;
            continue;
        }
        if (fields[i].content > 0 && used + 5 < kBudget) {
            const std::uint64_t piece = std::min(fields[i].content, kBudget - used - 5);
            used += 5 + piece;
            // A link splits between its components: a component's room may be lost.
            record.continued += FieldBytes(fields[i].content - piece) + (link ? 16 : 0);
            ++i;
        }
        break;
    }
    for (; i < count; ++i) record.continued += fields[i].bytes;
    record.length = Even(base + used + kContinuation);
    return record;
}

// xorriso: PX, TF, NM, SL; a name is split at the end of the record, a link that does not fit
// goes whole into the continuation area.
Record XorrisoRecord(std::uint64_t identifier, std::uint64_t nameBytes, bool link,
                     std::uint64_t linkContent) {
    const std::uint64_t base = kRecordBase + identifier + (identifier % 2 == 0 ? 1 : 0);
    const std::uint64_t name = nameBytes > 0 ? FieldBytes(nameBytes) : 0;
    const std::uint64_t linkBytes = link ? FieldBytes(linkContent) : 0;
    const std::uint64_t whole = base + 62 + name + linkBytes;
    if (Even(whole) <= kRecordLimit) return {Even(whole), 0};
    constexpr std::uint64_t kBudget = kRecordLimit - kContinuation;
    Record record;
    std::uint64_t used = base + 62;
    if (used + name <= kBudget) {
        used += name;
    } else if (nameBytes > 0) {
        const std::uint64_t piece = used + 5 < kBudget ? kBudget - used - 5 : 0;
        if (piece > 0) used += 5 + piece;
        record.continued += FieldBytes(nameBytes - piece);
    }
    if (used + linkBytes <= kBudget)
        used += linkBytes;
    else
        record.continued += linkBytes;
    record.length = Even(used + kContinuation);
    return record;
}

Record RecordOf(int variant, std::uint64_t identifier, std::uint64_t nameBytes, bool link,
                std::uint64_t linkContent, std::uint64_t extra) {
    return variant == kGenisoimage
               ? GenisoimageRecord(identifier, nameBytes, link, linkContent, extra)
               : XorrisoRecord(identifier, nameBytes, link, linkContent);
}

// "." and ".." of a folder; the top's "." starts the SUSP area (SP) and points at the ER.
std::uint64_t SelfRecords(int variant, bool top, bool relocated) {
    const std::uint64_t fields = variant == kGenisoimage ? 67 : 62;
    const std::uint64_t self = 34 + fields + (top ? 7 + kContinuation : 0);
    const std::uint64_t parent = 34 + fields + (relocated ? 12 : 0);  // PL
    return Even(self) + Even(parent);
}

std::uint64_t PathTableEntry(std::uint64_t identifier) { return 8 + identifier + (identifier % 2); }

std::uint64_t JolietUnits(std::string_view name) {
    // A character is never more UCS-2 units than it has bytes.
    return std::min<std::uint64_t>(name.size(), kJolietLongest);
}
std::uint64_t JolietRecord(std::string_view name) { return 34 + 2 * JolietUnits(name); }

std::uint64_t Extents(std::uint64_t size) {
    return size <= kLargestExtent ? 1 : (size + kLargestExtent - 1) / kLargestExtent;
}

// The image of one variant from its parts.
struct Parts {
    std::uint64_t isoSectors = 0;
    std::uint64_t continuationSectors = 0;
    std::uint64_t isoPathTable = 0;  // bytes
    std::uint64_t jolietSectors = 0;
    std::uint64_t jolietPathTable = 0;
    std::uint64_t dataSectors = 0;
};

std::uint64_t Assemble(int variant, const Parts& parts) {
    if (variant == kGenisoimage) {
        // A sector after the descriptors; each path table in an even number of sectors; the ER
        // alone in its continuation sector.
        const std::uint64_t tables =
            2 * Even(SectorsOf(parts.isoPathTable)) + 2 * Even(SectorsOf(parts.jolietPathTable));
        return kSystemArea + kDescriptors + 1 + tables + parts.isoSectors + parts.jolietSectors +
               parts.continuationSectors + 1 + parts.dataSectors + kPadding;
    }
    // xorriso: the metadata reaches 32 sectors at least, then a sector before the data.
    const std::uint64_t meta = kSystemArea + kDescriptors + parts.isoSectors +
                               parts.continuationSectors + 2 * SectorsOf(parts.isoPathTable) +
                               parts.jolietSectors + 2 * SectorsOf(parts.jolietPathTable);
    return std::max<std::uint64_t>(meta, 32) + 1 + parts.dataSectors + kPadding;
}

// Where genisoimage puts each folder: moved into rr_moved once it lies too deep.
std::vector<bool> Relocations(const std::vector<std::uint32_t>& parents) {
    std::vector<bool> relocated(parents.size(), false);
    std::vector<std::uint32_t> depth(parents.size(), 0);
    for (std::size_t f = 1; f < parents.size(); ++f) {
        const std::uint32_t d = depth[parents[f]] + 1;
        relocated[f] = d >= kRelocationDepth;
        depth[f] = relocated[f] ? 2 : d;
    }
    return relocated;
}

// Records in the order a program writes them, packed next-fit; the count allows a sector for
// an order that differs from this one, never more than any order can need.
struct SortedPool {
    // Keys are the tree's names and the entries' identifiers, which outlive the pool.
    std::vector<std::pair<std::string_view, std::uint64_t>> records;
    std::uint64_t Sectors() {
        std::sort(records.begin(), records.end());
        std::uint64_t bytes = 0;
        std::uint64_t largest = 0;
        std::uint64_t sectors = 0;
        std::uint64_t room = 0;
        for (const auto& record : records) {
            const std::uint64_t length = record.second;
            if (length == 0) continue;
            bytes += length;
            largest = std::max(largest, length);
            if (length > room) {
                ++sectors;
                room = kSectorRoom;
            }
            room -= length;
        }
        if (sectors > 1) ++sectors;
        return std::min(sectors, PackedBound(bytes, largest));
    }
};

}  // namespace

std::uint64_t IsoImageSectors(const DiskTree& tree, IsoMaster master) {
    bool levelThree = false;
    for (const DiskTree::File& file : tree.files) levelThree |= file.size >= kLevelThreeSize;
    const int variant = master == IsoMaster::kGenisoimage ? kGenisoimage
                        : levelThree                      ? kXorrisoLevelThree
                                                          : kXorriso;
    const std::size_t folders = tree.folderParents.size();
    const std::vector<bool> relocated =
        variant == kGenisoimage ? Relocations(tree.folderParents) : std::vector<bool>(folders);
    const bool relocates = std::find(relocated.begin(), relocated.end(), true) != relocated.end();
    // One more pool for rr_moved.
    // The folders' pools and, last, rr_moved's.
    std::vector<SortedPool> iso(folders);
    std::vector<SortedPool> continued(folders);
    iso.emplace_back();
    continued.emplace_back();
    std::vector<SortedPool> joliet(folders);
    Parts parts;

    // An entry's identifier, made longer where another in its folder maps to the same one.
    struct Entry {
        std::uint32_t folder;
        Identifier id;
        std::uint64_t nameBytes;
        bool link;
        std::uint64_t linkContent;
        std::uint64_t extents;
        std::uint32_t relocatedFolder;  // a folder's own number; 0 for a file
    };
    std::vector<Entry> entries;
    for (std::size_t f = 1; f < folders; ++f) {
        entries.push_back({tree.folderParents[f],
                           IsoIdentifierOf(tree.folderNames[f], true, LevelThree(variant)),
                           tree.folderNames[f].size(), false, 0, 1, static_cast<std::uint32_t>(f)});
    }
    for (const DiskTree::File& file : tree.files) {
        entries.push_back({file.folder, IsoIdentifierOf(file.name, false, LevelThree(variant)),
                           file.name.size(), file.link,
                           file.link ? LinkContent(file.linkTarget) : 0,
                           file.link ? 1 : Extents(file.size), 0});
        if (!file.link) parts.dataSectors += SectorsOf(file.size);
        joliet[file.folder].records.emplace_back(file.name,
                                                 Extents(file.size) * JolietRecord(file.name));
    }
    // By a hash of folder and identifier: two that meet by chance count as made unique, which
    // only makes the count larger.
    const auto key = [](const Entry& entry) {
        return std::hash<std::string_view>()(entry.id.text) ^
               (std::uint64_t{entry.folder} * 0x9E3779B97F4A7C15ull);
    };
    std::unordered_map<std::uint64_t, std::size_t> seen;
    seen.reserve(entries.size());
    for (const Entry& entry : entries) ++seen[key(entry)];

    const auto add = [&](std::uint32_t pool, const Entry& entry, std::uint64_t extra) {
        const std::uint64_t identifier =
            seen[key(entry)] > 1 ? UniqueLength(entry.id) : entry.id.text.size();
        const Record record =
            RecordOf(variant, identifier, entry.nameBytes, entry.link, entry.linkContent, extra);
        for (std::uint64_t e = 0; e < entry.extents; ++e) {
            iso[pool].records.emplace_back(entry.id.text, record.length);
            if (record.continued > 0)
                continued[pool].records.emplace_back(entry.id.text, record.continued);
        }
        return identifier;
    };
    for (const Entry& entry : entries) {
        if (entry.relocatedFolder != 0 && relocated[entry.relocatedFolder]) {
            add(entry.folder, entry, 12);  // CL, where the folder was
            const std::uint64_t identifier = add(static_cast<std::uint32_t>(folders), entry, 4);
            parts.isoPathTable += PathTableEntry(identifier);  // RE, in rr_moved
        } else {
            const std::uint64_t identifier = add(entry.folder, entry, 0);
            if (entry.relocatedFolder != 0) parts.isoPathTable += PathTableEntry(identifier);
        }
    }
    for (std::size_t f = 1; f < folders; ++f) {
        joliet[tree.folderParents[f]].records.emplace_back(tree.folderNames[f],
                                                           JolietRecord(tree.folderNames[f]));
        parts.jolietPathTable += 8 + 2 * JolietUnits(tree.folderNames[f]);
    }
    parts.isoPathTable += PathTableEntry(1);
    parts.jolietPathTable += PathTableEntry(1);
    const Entry moved{0, IsoIdentifierOf("rr_moved", true, false), 8, false, 0, 1, 0};
    if (relocates) parts.isoPathTable += PathTableEntry(add(0, moved, 0));
    if (variant != kGenisoimage) continued[0].records.emplace_back("", kExtensionsReference);

    for (std::size_t f = 0; f <= folders; ++f) {
        if (f == folders && !relocates) break;
        const bool top = f == 0;
        iso[f].records.emplace_back("", SelfRecords(variant, top, f < folders && relocated[f]));
        parts.isoSectors += iso[f].Sectors();
        parts.continuationSectors += continued[f].Sectors();
    }
    for (std::size_t f = 0; f < folders; ++f) {
        joliet[f].records.emplace_back("", 68);
        parts.jolietSectors += joliet[f].Sectors();
    }
    return Assemble(variant, parts);
}

std::uint64_t IsoImageSectors(const DiskTree& tree) {
    const std::uint64_t xorriso = IsoImageSectors(tree, IsoMaster::kXorriso);
    for (const DiskTree::File& file : tree.files)
        if (file.size >= kLevelThreeSize) return xorriso;  // beyond genisoimage
    return std::max(IsoImageSectors(tree, IsoMaster::kGenisoimage), xorriso);
}

IsoImageCount::IsoImageCount(const std::vector<std::uint32_t>& folderParents,
                             const std::vector<std::string>& folderNames)
    : parents_(folderParents), names_(folderNames), relocated_(Relocations(folderParents)) {}

IsoImageCount::Folder& IsoImageCount::Touch(std::uint32_t folder) {
    Folder& held = folders_[folder];
    if (pending_) saved_.emplace_back(folder, held);
    return held;
}

namespace {

void Grow(std::uint64_t& sectors, std::uint64_t& bytes, std::uint32_t& largest,
          std::uint64_t length) {
    const std::uint64_t before = PackedBound(bytes, largest);
    bytes += length;
    largest = std::max<std::uint32_t>(largest, static_cast<std::uint32_t>(length));
    sectors += PackedBound(bytes, largest) - before;
}

}  // namespace

void IsoImageCount::AddRecords(std::uint32_t folder, const std::string& name, bool isFolder,
                               std::uint64_t extents, Place place) {
    Folder& held = Touch(folder);
    // rr_moved and what lies in it are genisoimage's alone, and no part of the Joliet tree.
    const bool moved = place == Place::kMoved || place == Place::kRelocation;
    for (int v = 0; v < kVariants; ++v) {
        if (moved && v != kGenisoimage) continue;
        const bool placeholder = place == Place::kPlaceholder && v == kGenisoimage;
        const std::uint64_t identifier = UniqueLength(name, isFolder, LevelThree(v));
        const std::uint64_t extra = placeholder ? 12 : place == Place::kMoved ? 4 : 0;
        const Record record = RecordOf(v, identifier, name.size(), false, 0, extra);
        for (std::uint64_t e = 0; e < extents; ++e) {
            Grow(totals_.isoSectors[v], held.iso[v].bytes, held.iso[v].largest, record.length);
            if (record.continued > 0)
                Grow(totals_.continuationSectors[v], held.continuation[v].bytes,
                     held.continuation[v].largest, record.continued);
        }
        // A moved folder's entry in the path table is the one in rr_moved.
        if (isFolder && !placeholder) totals_.isoPathTable[v] += PathTableEntry(identifier);
    }
    if (moved) return;
    Grow(totals_.jolietSectors, held.joliet.bytes, held.joliet.largest,
         extents * JolietRecord(name));
    if (isFolder) totals_.jolietPathTable += 8 + 2 * JolietUnits(name);
}

void IsoImageCount::Open(std::uint32_t folder) {
    added_.push_back(folder);
    Folder& held = Touch(folder);
    const bool top = folder == 0;
    const bool relocated = folder != kRelocation && relocated_[folder];
    for (int v = 0; v < kVariants; ++v) {
        if (folder == kRelocation && v != kGenisoimage) continue;
        Grow(totals_.isoSectors[v], held.iso[v].bytes, held.iso[v].largest,
             SelfRecords(v, top, v == kGenisoimage && relocated));
        // genisoimage gives the ER a sector of its own, counted with the fixed part.
        if (top && v != kGenisoimage)
            Grow(totals_.continuationSectors[v], held.continuation[v].bytes,
                 held.continuation[v].largest, kExtensionsReference);
        if (top) totals_.isoPathTable[v] += PathTableEntry(1);
    }
    if (folder == kRelocation) return;
    Grow(totals_.jolietSectors, held.joliet.bytes, held.joliet.largest, 68);
    if (top) totals_.jolietPathTable += PathTableEntry(1);
}

void IsoImageCount::Reach(std::uint32_t folder) {
    // The folders not on the disk yet, from folder up; made from the top down.
    std::vector<std::uint32_t> missing;
    for (std::uint32_t f = folder; folders_.count(f) == 0; f = parents_[f]) {
        missing.push_back(f);
        if (f == 0) break;
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        const std::uint32_t f = *at;
        Open(f);
        if (f == 0) continue;
        AddRecords(parents_[f], names_[f], true, 1,
                   relocated_[f] ? Place::kPlaceholder : Place::kInFolder);
        if (!relocated_[f]) continue;
        if (!totals_.relocates) {
            totals_.relocates = true;
            Open(kRelocation);
            AddRecords(0, "rr_moved", true, 1, Place::kRelocation);
        }
        AddRecords(kRelocation, names_[f], true, 1, Place::kMoved);
    }
}

std::uint64_t IsoImageCount::Try(std::uint32_t folder, const std::string* name,
                                 std::uint64_t size) {
    if (!pending_) {
        savedTotals_ = totals_;
        pending_ = true;
    }
    Reach(folder);
    if (name != nullptr) {
        AddRecords(folder, *name, false, Extents(size), Place::kInFolder);
        totals_.dataSectors += SectorsOf(size);
        totals_.levelThree |= size >= kLevelThreeSize;
    }
    return Sectors();
}

void IsoImageCount::Keep() {
    saved_.clear();
    added_.clear();
    pending_ = false;
}

void IsoImageCount::Undo() {
    for (auto at = saved_.rbegin(); at != saved_.rend(); ++at) folders_[at->first] = at->second;
    for (std::uint32_t folder : added_) folders_.erase(folder);
    totals_ = savedTotals_;
    Keep();
}

std::uint64_t IsoImageCount::Sectors() const {
    if (folders_.empty()) return 0;
    std::uint64_t most = 0;
    for (int v = 0; v < kVariants; ++v) {
        if (totals_.levelThree != LevelThree(v)) continue;
        Parts parts;
        parts.isoSectors = totals_.isoSectors[v];
        parts.continuationSectors = totals_.continuationSectors[v];
        parts.isoPathTable = totals_.isoPathTable[v];
        parts.jolietSectors = totals_.jolietSectors;
        parts.jolietPathTable = totals_.jolietPathTable;
        parts.dataSectors = totals_.dataSectors;
        most = std::max(most, Assemble(v, parts));
    }
    return most;
}

}  // namespace tessaline

// Packing by image: whatever the order, no disk's image passes its capacity.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "split/ImagePacking.h"
#include "split/IsoImage.h"

namespace tessaline {
namespace {

// A source in walk order: folders with long names a few levels deep, some holding nothing,
// and files of every size from none to a quarter of a disk.
struct Source {
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint32_t> fileFolders;
    std::vector<std::string> fileNames;
    std::vector<std::uint32_t> folderParents = {0};
    std::vector<std::string> folderNames = {""};
    ImageSource View() const { return {sizes, fileFolders, fileNames, folderParents, folderNames}; }
};

Source MakeSource(unsigned seed, std::uint64_t capacity) {
    std::mt19937 random(seed);
    Source source;
    // Numbered as a walk enters them: each folder lies in one of those the walk is in.
    std::vector<std::uint32_t> open = {0};
    for (std::uint32_t f = 1; f < 300; ++f) {
        open.resize(1 + random() % open.size());
        source.folderParents.push_back(open.back());
        open.push_back(f);
        source.folderNames.push_back("folder " + std::to_string(f) +
                                     std::string(random() % 120, 'x'));
    }
    for (std::uint32_t f = 0; f < source.folderParents.size(); ++f) {
        if (f % 7 == 3) continue;  // some hold no files
        const unsigned files = random() % 40;
        for (unsigned i = 0; i < files; ++i) {
            const unsigned kind = random() % 10;
            const std::uint64_t size = kind < 4   ? 0
                                       : kind < 9 ? 2048 * (1 + random() % 8)
                                                  : 2048 * (random() % (capacity / 4));
            source.sizes.push_back(size);
            source.fileFolders.push_back(f);
            source.fileNames.push_back(std::to_string(i) + std::string(random() % 200, 'n') +
                                       ".txt");
        }
    }
    return source;
}

TEST(PackImages, NoDiskImagePassesTheCapacityInAnyOrder) {
    constexpr std::uint64_t kCapacity = 3000;  // sectors
    for (unsigned seed : {1u, 2u, 3u}) {
        const Source source = MakeSource(seed, kCapacity);
        for (SplitOrder order : {SplitOrder::kKeep, SplitOrder::kFewest, SplitOrder::kFolders}) {
            for (bool emptyFolders : {false, true}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " order " +
                             std::to_string(static_cast<int>(order)) +
                             (emptyFolders ? " with empty folders" : ""));
                const ImagePacking packing =
                    PackImages(order, source.View(), kCapacity, emptyFolders);
                for (std::int32_t disk : packing.disks) ASSERT_NE(disk, kNoDisk);
                const std::vector<std::int32_t> empty =
                    emptyFolders
                        ? EmptyFolderDisks(packing.disks, source.fileFolders, source.folderParents)
                        : std::vector<std::int32_t>();
                const std::vector<std::uint64_t> images =
                    PackedImageSectors(source.View(), packing.disks, empty);
                ASSERT_GE(images.size(), 2u);
                for (std::uint64_t image : images) EXPECT_LE(image, kCapacity);
                // The disks are full: each but the last holds most of a disk.
                for (std::size_t d = 0; d + 1 < images.size() && order != SplitOrder::kKeep; ++d) {
                    EXPECT_GE(images[d], kCapacity * 3 / 4) << d;
                }
            }
        }
    }
}

TEST(PackImages, AFileWhoseImagePassesADiskGoesOntoNone) {
    Source source;
    source.sizes = {2048, 3000 * 2048, 4096};  // the second fills a disk without its records
    source.fileFolders = {0, 0, 0};
    source.fileNames = {"a", "whole disk", "b"};
    for (SplitOrder order : {SplitOrder::kKeep, SplitOrder::kFewest, SplitOrder::kFolders}) {
        const ImagePacking packing = PackImages(order, source.View(), 3000, false);
        EXPECT_EQ(packing.disks, (std::vector<std::int32_t>{0, kNoDisk, 0}));
    }
}

TEST(PackImages, ADiskFilledOnCountsWhatItHolds) {
    const Source source = MakeSource(4, 3000);
    for (std::uint64_t held : {200u, 1500u, 2990u}) {
        const ImagePacking packing =
            PackImages(SplitOrder::kFewest, source.View(), 3000, false, held);
        const std::vector<std::uint64_t> images =
            PackedImageSectors(source.View(), packing.disks, {}, held);
        ASSERT_FALSE(images.empty());
        EXPECT_GE(images[0], held);
        for (std::size_t d = 0; d < images.size(); ++d)
            EXPECT_LE(images[d], 3000u) << held << " disk " << d;
    }
}

// The count file by file against the whole count, on the same disks.
TEST(IsoImageCount, NeverComesBelowTheWholeCount) {
    const Source source = MakeSource(5, 3000);
    IsoImageCount count(source.folderParents, source.folderNames);
    DiskTree tree;
    tree.folderParents = source.folderParents;
    tree.folderNames = source.folderNames;
    for (std::size_t i = 0; i < source.sizes.size(); ++i) {
        count.Try(source.fileFolders[i], &source.fileNames[i], source.sizes[i]);
        count.Keep();
        tree.files.push_back(
            {source.fileFolders[i], source.fileNames[i], source.sizes[i], false, ""});
    }
    for (std::uint32_t f = 1; f < source.folderParents.size(); ++f) {
        count.Try(f, nullptr, 0);
        count.Keep();
    }
    const std::uint64_t whole = IsoImageSectors(tree);
    EXPECT_GE(count.Sectors(), whole);
    // Hardly above it: the bound gives up little of a disk.
    EXPECT_LE(count.Sectors(), whole + whole / 100 + 64);
}

}  // namespace
}  // namespace tessaline

/*
 * Builds and probes a linear-probing hash index: build_slots puts each path's index plus one at
 * its hash slot or the next free one, and find walks the same sequence, so both depend on the same
 * hash and mask.
 */
#include "asset_table.h"

namespace orvella {

std::uint64_t AssetTable::hash(std::string_view path) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<std::uint32_t> AssetTable::build_slots(std::span<const std::string_view> paths) {
    // At least two slots per path, so 5 paths give 16; the empty slots left over are what end a
    // probe.
    std::size_t count = 8;
    while (count < paths.size() * 2) count *= 2;
    std::vector<std::uint32_t> slots(count, 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::size_t s = hash(paths[i]) & (count - 1);
        while (slots[s] != 0) s = (s + 1) & (count - 1);
        slots[s] = static_cast<std::uint32_t>(i + 1);
    }
    return slots;
}

const AssetRecord* AssetTable::find(std::string_view path) const {
    if (m_slots.empty()) return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = hash(path) & mask;; s = (s + 1) & mask) {
        std::uint32_t entry = m_slots[s];
        if (entry == 0) return nullptr;
        const AssetRecord& record = m_records[entry - 1];
        if (record.path == path) return &record;
    }
}

}  // namespace orvella

// The embedded UI export: an immutable map from request path to Brotli-compressed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvella {

struct AssetRecord {
    std::string_view path;      // "/index.html", "/sounds/chime.mp3", ...
    const unsigned char* data;  // Brotli stream
    std::size_t compressed_size;
    std::size_t original_size;
};

struct ScriptHash {
    std::string_view path;
    std::string_view sha256_base64;  // the form a content-security policy would list
};

// Open-addressing hash index over the records, computed by the asset packer at build time so
// lookups cost one hash and a short probe with no start-up work.
class AssetTable {
public:
    AssetTable(std::span<const AssetRecord> records, std::span<const std::uint32_t> slots,
               std::span<const ScriptHash> script_hashes = {})
        : m_records(records), m_slots(slots), m_script_hashes(script_hashes) {}

    const AssetRecord* find(std::string_view path) const;
    std::size_t size() const { return m_records.size(); }
    std::span<const AssetRecord> records() const { return m_records; }
    std::span<const ScriptHash> script_hashes() const { return m_script_hashes; }

    static std::uint64_t hash(std::string_view path);
    // Slot i holds record index + 1, or 0 when empty; the slot count is a power of two.
    static std::vector<std::uint32_t> build_slots(std::span<const std::string_view> paths);

private:
    std::span<const AssetRecord> m_records;
    std::span<const std::uint32_t> m_slots;
    std::span<const ScriptHash> m_script_hashes;
};

// The table generated from the UI export at build time.
const AssetTable& embedded_assets();

}  // namespace orvella

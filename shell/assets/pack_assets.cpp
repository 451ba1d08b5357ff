// Build step: packs the UI's static export into the AssetTable source (Brotli blob + index).
// Usage: orvella_pack_assets <export dir> <output dir> <cache dir>
// Outputs are rewritten only when their content changes, so an unchanged export rebuilds nothing.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "asset_table.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_if_changed(const fs::path& path, const std::string& content) {
    std::error_code ec;
    if (fs::exists(path, ec) && read_file(path) == content) return;
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << content;
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, path);
}

std::string sha256(const std::string& data, GChecksumType type = G_CHECKSUM_SHA256) {
    GChecksum* sum = g_checksum_new(type);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(data.data()),
                      static_cast<gssize>(data.size()));
    guint8 digest[32];
    gsize len = sizeof digest;
    g_checksum_get_digest(sum, digest, &len);
    g_checksum_free(sum);
    return std::string(reinterpret_cast<const char*>(digest), len);
}

std::string to_hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string to_base64(const std::string& bytes) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(encoded);
    g_free(encoded);
    return out;
}

// Compressing at the highest quality is slow, so results are cached by content hash.
std::string compress_cached(const std::string& data, const std::string& digest,
                            const fs::path& cache_dir) {
    const fs::path cached = cache_dir / (to_hex(digest) + ".br");
    std::error_code ec;
    if (fs::exists(cached, ec)) return read_file(cached);
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
    std::size_t out_size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                               &out_size, reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("Brotli compression failed");
    out.resize(out_size);
    write_if_changed(cached, out);
    return out;
}

std::string cpp_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            // Octal escapes keep odd file names from breaking the generated source.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

struct Entry {
    std::string path;
    std::size_t offset;
    std::size_t compressed_size;
    std::size_t original_size;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: orvella_pack_assets <export dir> <output dir> <cache dir>\n";
        return 2;
    }
    try {
        const fs::path root = argv[1];
        const fs::path out_dir = argv[2];
        const fs::path cache_dir = argv[3];
        fs::create_directories(out_dir);
        fs::create_directories(cache_dir);

        std::vector<fs::path> files;
        if (fs::is_directory(root)) {
            for (const auto& item : fs::recursive_directory_iterator(root))
                if (item.is_regular_file()) files.push_back(item.path());
        }
        if (files.empty())
            std::cerr << "orvella_pack_assets: warning: no files under " << root
                      << "; the UI will be empty\n";
        std::sort(files.begin(), files.end());

        std::string blob;
        std::vector<Entry> entries;
        std::vector<std::pair<std::string, std::string>> script_hashes;
        for (const fs::path& file : files) {
            std::string path = "/" + fs::relative(file, root).generic_string();
            std::string data = read_file(file);
            std::string digest = sha256(data);
            std::string compressed = compress_cached(data, digest, cache_dir);
            entries.push_back({path, blob.size(), compressed.size(), data.size()});
            blob += compressed;
            if (path.ends_with(".js") || path.ends_with(".mjs"))
                script_hashes.emplace_back(path, "sha256-" + to_base64(digest));
        }

        std::vector<std::string_view> paths;
        for (const Entry& e : entries) paths.push_back(e.path);
        std::vector<std::uint32_t> slots = orvella::AssetTable::build_slots(paths);

        const fs::path blob_path = fs::absolute(out_dir / "assets.bin");
        write_if_changed(blob_path, blob);

        std::ostringstream src;
        src << "// Generated by orvella_pack_assets from the UI export; do not edit.\n"
            << "// blob sha256: " << to_hex(sha256(blob)) << "\n"
            << "#include \"asset_table.h\"\n\n"
            << "asm(\".section .rodata\\n.balign 16\\n.globl orvella_asset_blob\\n.hidden "
               "orvella_asset_blob\\n"
            << "orvella_asset_blob:\\n.incbin \\\"" << blob_path.string()
            << "\\\"\\n.byte 0\\n.previous\\n\");\n"
            << "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char "
               "orvella_asset_blob[];\n\n"
            << "namespace orvella {\nnamespace {\n"
            << "const AssetRecord kRecords[] = {\n";
        for (const Entry& e : entries)
            src << "    {" << cpp_string(e.path) << ", orvella_asset_blob + " << e.offset << ", "
                << e.compressed_size << ", " << e.original_size << "},\n";
        if (entries.empty()) src << "    {\"\", nullptr, 0, 0},\n";
        src << "};\nconst std::uint32_t kSlots[] = {";
        for (std::size_t i = 0; i < slots.size(); ++i)
            src << (i % 16 == 0 ? "\n    " : " ") << slots[i] << ",";
        src << "\n};\nconst ScriptHash kScriptHashes[] = {\n";
        for (const auto& [path, hash] : script_hashes)
            src << "    {" << cpp_string(path) << ", " << cpp_string(hash) << "},\n";
        if (script_hashes.empty()) src << "    {\"\", \"\"},\n";
        src << "};\n}  // namespace\n\n"
            << "const AssetTable& embedded_assets() {\n"
            << "    static const AssetTable table(std::span(kRecords, " << entries.size()
            << "), kSlots,\n"
            << "                                  std::span(kScriptHashes, " << script_hashes.size()
            << "));\n"
            << "    return table;\n}\n\n}  // namespace orvella\n";
        write_if_changed(out_dir / "asset_table_data.cpp", src.str());
        std::cout << "asset table: " << entries.size() << " files, " << blob.size()
                  << " compressed bytes\n";
    } catch (const std::exception& e) {
        std::cerr << "orvella_pack_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

/*
 * Tests path resolution, decompression, percent decoding and content types against small tables
 * held in memory. FixtureTable compresses a short text for each path, so a test can tell from the
 * unpacked bytes which file was served. Most resolution cases share one fixture, while the
 * missing-entry case builds its own.
 */
#include "asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace orvella {
namespace {

// A small table built the way the packer builds the real one.
class FixtureTable {
public:
    // The content of each file is "content of " plus its path, which DecompressesServedBytes
    // relies on. The slots come last because build_slots needs the full list of paths.
    explicit FixtureTable(std::vector<std::string> paths) {
        for (const std::string& path : paths) {
            m_paths.push_back(path);
            std::string content = "content of " + path;
            std::string compressed(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
            std::size_t size = compressed.size();
            BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                  BROTLI_MODE_GENERIC, content.size(),
                                  reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                                  reinterpret_cast<std::uint8_t*>(compressed.data()));
            // Cut to the real compressed size before it is stored, since the record takes its
            // compressed_size from the stored string.
            compressed.resize(size);
            m_blobs.push_back(compressed);
            m_records.push_back({m_paths.back(),
                                 reinterpret_cast<const unsigned char*>(m_blobs.back().data()),
                                 m_blobs.back().size(), content.size()});
        }
        std::vector<std::string_view> views(m_paths.begin(), m_paths.end());
        m_slots = AssetTable::build_slots(views);
    }
    // The records point into m_blobs, so the fixture must outlive the use of the table.
    AssetTable table() const { return AssetTable(m_records, m_slots); }

private:
    // Deques, because push_back leaves existing elements where they are. In a vector, growth could
    // move the strings and break the pointers already stored in m_records.
    std::deque<std::string> m_paths;
    std::deque<std::string> m_blobs;
    std::vector<AssetRecord> m_records;
    std::vector<std::uint32_t> m_slots;
};

// Built on first use and then shared, so tests must not change it. "\xC3\xA9" is "é" in UTF-8.
const FixtureTable& app_export() {
    static const FixtureTable fixture({"/index.html", "/track.html", "/statistics/details.html",
                                       "/settings/areas.html", "/docs/index.html",
                                       "/sounds/chime.mp3", "/caf\xC3\xA9.html",
                                       "/_next/static/chunks/main-1a2b.js"});
    return fixture;
}

TEST(AssetResolution, ResolvesPathsWithFallbacks) {
    const AssetTable table = app_export().table();
    // The cases cover each candidate form in turn. "/settings%2Fareas" shows that an escaped slash
    // separates directories once decoded, and "/%FF%FE" that invalid bytes become replacement
    // characters, match no file and end at the entry page.
    struct Case {
        const char* request;
        const char* served;
    } cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/track", "/track.html"},
        {"/track/", "/track.html"},
        {"/statistics/details", "/statistics/details.html"},
        {"/settings/areas", "/settings/areas.html"},
        {"/settings%2Fareas", "/settings/areas.html"},
        {"/settings%2fareas/", "/settings/areas.html"},
        {"/docs", "/docs/index.html"},
        {"/sounds/chime.mp3", "/sounds/chime.mp3"},
        {"/_next/static/chunks/main-1a2b.js", "/_next/static/chunks/main-1a2b.js"},
        {"/caf%C3%A9", "/caf\xC3\xA9.html"},
        {"/verify-email/abc123", "/index.html"},
        {"/missing.png", "/index.html"},
        {"/%FF%FE", "/index.html"},
        {"/track//", "/index.html"},
    };
    for (const Case& c : cases) {
        const AssetRecord* record = resolve_asset(table, c.request);
        // ASSERT stops the test here, so the next line does not dereference a null record.
        ASSERT_NE(record, nullptr) << c.request;
        EXPECT_EQ(record->path, c.served) << c.request;
    }
}

TEST(AssetResolution, FailsOnlyWhenEntryPageIsMissing) {
    // Without "/index.html" the last candidate fails as well. "/track" still resolves through its
    // ".html" form, but "/" and "/elsewhere" run out of keys and give nullptr.
    const FixtureTable no_entry({"/track.html"});
    EXPECT_EQ(resolve_asset(no_entry.table(), "/track")->path, "/track.html");
    EXPECT_EQ(resolve_asset(no_entry.table(), "/"), nullptr);
    EXPECT_EQ(resolve_asset(no_entry.table(), "/elsewhere"), nullptr);
}

TEST(AssetResolution, DecompressesServedBytes) {
    const AssetTable table = app_export().table();
    const AssetRecord* record = resolve_asset(table, "/statistics/details");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(decompress_asset(*record), "content of /statistics/details.html");

    // A copy is altered, so the record in the shared fixture keeps its valid data.
    AssetRecord corrupt = *record;
    const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff};
    corrupt.data = garbage;
    corrupt.compressed_size = sizeof garbage;
    EXPECT_EQ(decompress_asset(corrupt), std::nullopt);
}

// "%FF" alone is not valid UTF-8 and turns into U+FFFD, the bytes EF BF BD. The last two cases
// have no valid pair of hex digits after "%" and stay unchanged.
TEST(AssetResolution, PercentDecodingReplacesInvalidUtf8) {
    EXPECT_EQ(percent_decode_path("/a%20b"), "/a b");
    EXPECT_EQ(percent_decode_path("/%FFx"), "/\xEF\xBF\xBDx");
    EXPECT_EQ(percent_decode_path("/100%"), "/100%");
    EXPECT_EQ(percent_decode_path("/%zz"), "/%zz");
}

// "/UPPER.HTML" checks that case is ignored, and "/dir.v2/file" that a dot in a directory name is
// not taken for an extension.
TEST(ContentTypes, FollowTheExtension) {
    struct Case {
        const char* path;
        const char* type;
    } cases[] = {
        {"/index.html", "text/html"},
        {"/_next/static/chunks/a.js", "text/javascript"},
        {"/styles/app.css", "text/css"},
        {"/flags/fr.svg", "image/svg+xml"},
        {"/icons/icon-192.png", "image/png"},
        {"/favicon.ico", "image/x-icon"},
        {"/manifest.json", "application/json"},
        {"/track.txt", "text/plain"},
        {"/fonts/inter.woff2", "font/woff2"},
        {"/sounds/chime.mp3", "audio/mpeg"},
        {"/UPPER.HTML", "text/html"},
        {"/no-extension", "application/octet-stream"},
        {"/dir.v2/file", "application/octet-stream"},
    };
    for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace orvella

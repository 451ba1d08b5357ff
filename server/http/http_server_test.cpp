/*
 * Checks the transport's helpers as plain function calls, with no server or App started: decoding
 * of request targets, lookup of static files, content types and the redaction of logged paths. The
 * static file test builds a real directory tree, because a symlink or a missing file can only be
 * judged on disk.
 */
#include "http/http_server.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/test_support.h"

namespace orvella {
namespace {

TEST(HttpTransport, TargetsAreDecodedAndMalformedEscapesFlagged) {
    auto t = parse_target("/api/x%20y/?date=2024-01-02&q=a+b%26c&flag&=v");
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.path, "/api/x y/");
    EXPECT_EQ(t.query["date"], "2024-01-02");
    // The query is split on "&" before decoding, so the escaped %26 stays inside the value.
    EXPECT_EQ(t.query["q"], "a b&c");
    EXPECT_EQ(t.query["flag"], "");
    EXPECT_EQ(parse_target("/a/?x=1&x=2&&=v").query,
              (std::unordered_map<std::string, std::string>{{"x", "2"}, {"", "v"}}));
    // Characters a browser leaves unescaped in a query keep their meaning.
    EXPECT_EQ(parse_target("/d/?redirect_uri=http://[::1]:7/cb|x").query["redirect_uri"],
              "http://[::1]:7/cb|x");
    for (auto* bad : {"/bad%zz", "/nul%00byte", "relative", "/x/?q=%g0", ""})
        EXPECT_FALSE(parse_target(bad).ok) << bad;
}

TEST(HttpTransport, StaticPathsNeverLeaveTheWebRoot) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/web/sub");
    std::ofstream(dir.path() + "/web/index.html") << "x";
    std::ofstream(dir.path() + "/web/sub/a.css") << "x";
    std::ofstream(dir.path() + "/outside.txt") << "x";
    // The link's own path lies inside the root, so only following it shows that it leaves.
    std::filesystem::create_symlink(dir.path() + "/outside.txt", dir.path() + "/web/link.txt");
    std::string root = dir.path() + "/web";
    EXPECT_EQ(resolve_static(root, "/sub/a.css"), root + "/sub/a.css");
    EXPECT_EQ(resolve_static(root, "/"), root + "/index.html");
    // "/./index.html" would name an existing file in the root, yet it must be refused too.
    for (auto* p : {"/../outside.txt", "/sub/../../outside.txt", "/./index.html", "/link.txt",
                    "/missing.js", "/sub\\..\\x"})
        EXPECT_EQ(resolve_static(root, p), "") << p;
    EXPECT_EQ(mime_type("a/b.woff2"), "font/woff2");
    EXPECT_EQ(mime_type("noext"), "application/octet-stream");
}

TEST(HttpTransport, LoggedPathsHideMailedLinkTokens) {
    EXPECT_EQ(redact_path("/verify-email/abc123"), "/verify-email/<token>");
    EXPECT_EQ(redact_path("/reset-password/xyz"), "/reset-password/<token>");
    // The API path has no token segment, so it must be logged whole.
    EXPECT_EQ(redact_path("/api/auth/verify-email/"), "/api/auth/verify-email/");
}

}  // namespace
}  // namespace orvella

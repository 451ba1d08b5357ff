/*
 * Checks path resolution against a real temporary folder, with one file and one symlink target
 * outside the web root, and then the extension lookup.
 */
#include "http/static_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/test_support.h"

namespace orvella {
namespace {

TEST(HttpTransport, StaticPathsNeverLeaveTheWebRoot) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/web/sub");
    std::ofstream(dir.path() + "/web/index.html") << "x";
    std::ofstream(dir.path() + "/web/sub/a.css") << "x";
    std::ofstream(dir.path() + "/outside.txt") << "x";
    // The link's target exists and is a regular file, so only the check on the resolved path can
    // refuse it.
    std::filesystem::create_symlink(dir.path() + "/outside.txt", dir.path() + "/web/link.txt");
    std::string root = dir.path() + "/web";
    EXPECT_EQ(resolve_static(root, "/sub/a.css"), root + "/sub/a.css");
    EXPECT_EQ(resolve_static(root, "/"), root + "/index.html");
    // The cases fail at different steps: dot segments, the symlink's target, a file that does not
    // exist, and backslashes.
    for (auto* p : {"/../outside.txt", "/sub/../../outside.txt", "/./index.html", "/link.txt",
                    "/missing.js", "/sub\\..\\x"})
        EXPECT_EQ(resolve_static(root, p), "") << p;
    EXPECT_EQ(mime_type("a/b.woff2"), "font/woff2");
    EXPECT_EQ(mime_type("noext"), "application/octet-stream");
}

}  // namespace
}  // namespace orvella

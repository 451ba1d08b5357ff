/*
 * Runs open_with_launchers against small shell scripts that stand in for opener programs. Each
 * test builds scripts with chosen exit codes in a fresh temporary folder, passes them as
 * launchers, then compares the returned Result with the arguments the script wrote down. That
 * record tells whether a program ran at all and exactly what it received.
 */
#include "url_opener.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvella {
namespace {

// Fake opener programs in a private folder; each records its arguments one per line.
class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* d = g_dir_make_tmp("orvella-opener-XXXXXX", nullptr);
        dir = d;
        g_free(d);
    }
    // g_rmdir removes only an empty folder, so every file a test may create has to be in this
    // list; names that were not created are simply passed over.
    void TearDown() override {
        for (const char* name : {"ok", "fails", "args.txt"}) g_unlink((dir + "/" + name).c_str());
        g_rmdir(dir.c_str());
    }
    std::string program(const char* name, int exit_code) {
        std::string path = dir + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete before it is run. Its ">" truncates args.txt, which therefore holds the last
        // run only.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << dir << "/args.txt'\nexit "
                            << exit_code << "\n";
        g_chmod(path.c_str(), 0755);
        return path;
    }
    // Gives an empty string when args.txt does not exist, which the refusal test reads as "no
    // program ran".
    std::string recorded_args() {
        std::ifstream in(dir + "/args.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir;
};

TEST_F(OpenerTest, FirstStartableLauncherDecides) {
    const std::string missing = dir + "/not-installed";
    const std::string url = "https://example.org/a?b=1&c=$(touch pwned);echo 'x'";
    // Had the third launcher run too, it would have overwritten the record and its status 3 would
    // have made the result an error.
    Result<Unit> opened =
        open_with_launchers({{missing}, {program("ok", 0), "open"}, {program("fails", 3)}}, url);
    EXPECT_TRUE(opened);
    // The address arrives as one argument, untouched by any shell.
    EXPECT_EQ(recorded_args(), "open\n" + url + "\n");
}

TEST_F(OpenerTest, OnlyWebAndMailAddressesReachAnOpener) {
    // Refusals come first, while no script has run in this folder; a record left by an accepted
    // address would break the empty check below.
    for (const std::string url : {"file:///etc/passwd", "-x", "--help", "javascript:alert(1)",
                                  "orvella://localhost/track", " https://example.org", ""}) {
        Result<Unit> opened = open_with_launchers({{program("ok", 0)}}, url);
        ASSERT_FALSE(opened) << url;
        EXPECT_EQ(opened.error(), "Refused to open \"" + url +
                                      "\": only http, https and mailto addresses are opened");
        EXPECT_EQ(opened.error_kind(), ErrorKind::Refused);
        EXPECT_EQ(recorded_args(), "") << url << " reached the opener";
    }
    for (const std::string url :
         {"https://example.org/a", "http://localhost:8000/", "mailto:a@b.c"}) {
        ASSERT_TRUE(open_with_launchers({{program("ok", 0), "open", "--"}}, url)) << url;
        EXPECT_EQ(recorded_args(), "open\n--\n" + url + "\n");
    }
    // The opener in use ends its options before the address.
    EXPECT_EQ(default_launchers().back(), (Launcher{"gio", "open", "--"}));
}

TEST_F(OpenerTest, FailureNamesTheProgramAndStatus) {
    const std::string fails = program("fails", 3);
    // A program that started and failed still decides, so "ok" is not tried as a fallback.
    Result<Unit> opened = open_with_launchers({{fails}, {program("ok", 0)}}, "https://example.org");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "Launcher \"" + fails + "\" failed with exit status 3");
    EXPECT_EQ(opened.error_kind(), ErrorKind::System);
}

TEST_F(OpenerTest, NoStartableLauncherGivesTheLastStartError) {
    Result<Unit> opened =
        open_with_launchers({{dir + "/one"}, {dir + "/two"}}, "https://example.org");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find("two"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace orvella

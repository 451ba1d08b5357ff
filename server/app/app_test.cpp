// Where the token secret comes from: several instances must sign with one secret, so a named file
// is read, never made up.
#include "app/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/test_support.h"

namespace orvella::test {
namespace {

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

TEST(TokenSecret, ComesFromTheSettingTheNamedFileOrAFileMadeInTheDataDir) {
    crypto_init();
    TempDir dir;
    const std::string shared = dir.path() + "/shared_secret";
    const std::string good(40, 's');
    write_file(shared, good + "\n");
    write_file(dir.path() + "/short_secret", "too short\n");

    struct Case {
        std::string name, secret, file, expected, error;
    };
    const std::vector<Case> cases = {
        {"the setting wins", "given-secret", shared, "given-secret", ""},
        {"a named file is read", "", shared, good, ""},
        {"a missing named file is an error", "", dir.path() + "/missing", "",
         "cannot read the token secret file"},
        {"a short secret is refused", "", dir.path() + "/short_secret", "", "is too short"},
    };
    for (auto& c : cases) {
        Config config;
        config.data_dir = dir.path();
        config.token_secret = c.secret;
        config.token_secret_file = c.file;
        try {
            EXPECT_EQ(load_or_create_secret(config), c.expected) << c.name;
            EXPECT_TRUE(c.error.empty()) << c.name;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
                << c.name << ": " << e.what();
            EXPECT_FALSE(c.error.empty()) << c.name;
        }
    }
    // A missing named file was not made.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/missing"));

    // Without a name the data dir's file is made once, private, and read back after.
    Config config;
    config.data_dir = dir.path();
    std::string made = load_or_create_secret(config);
    EXPECT_GE(made.size(), 32u);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() + "/token_secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(load_or_create_secret(config), made);
}

}  // namespace
}  // namespace orvella::test

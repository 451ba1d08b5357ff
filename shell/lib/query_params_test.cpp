#include "query_params.h"

#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(UrlDecode, DecodesByTheListenersRules) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"plain", "plain"},
        {"a+b", "a b"},
        {"%41%20%2f", "A /"},
        {"%E9", "\xC3\xA9"},             // one code point per escape, U+00E9
        {"%C3%A9", "\xC3\x83\xC2\xA9"},  // bytes of a UTF-8 sequence are not combined
        {"x%zzy", "xy"},                 // malformed escape vanishes with what it consumed
        {"end%4", "end\x04"},            // single digit at the end
        {"%+4x", "\x04x"},               // one leading plus sign is accepted
        {"%", ""},
        {"%%41", "1"},
        {"%g", ""},
        {"caf\xC3\xA9%21", "caf\xC3\xA9!"},  // other characters are copied
        {"%\xC3\xA9x", ""},                  // the two consumed characters may be multi-byte
    };
    for (const Case& c : cases) EXPECT_EQ(url_decode(c.input), c.expected) << c.input;
}

TEST(ExtractQueryParam, ReadsTheRequestTarget) {
    struct Case {
        const char* request;
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {"GET /?code=4%2F0Ab&scope=email HTTP/1.1\r\nHost: x\r\n\r\n", "code", "4/0Ab"},
        {"GET /?code=abc&scope=email HTTP/1.1\r\n", "scope", "email"},
        {"GET /?error=access_denied HTTP/1.1\r\n", "error", "access_denied"},
        {"GET /?error_description=User+denied HTTP/1.1\r\n", "error_description", "User denied"},
        {"GET /?oauthcode=1&code=2 HTTP/1.1\r\n", "code",
         "2"},                                            // a name ending in code does not match
        {"GET /?code&code=3 HTTP/1.1\r\n", "code", "3"},  // a piece without "=" is skipped
        {"GET /?code=a=b HTTP/1.1\r\n", "code", "a"},     // two "=" give the text between them
        {"GET /?Code=1 HTTP/1.1\r\n", "code", std::nullopt},    // case-sensitive
        {"GET /?c%6Fde=1 HTTP/1.1\r\n", "code", std::nullopt},  // names are not decoded
        {"GET /?code= HTTP/1.1\r\n", "code", ""},
        {"GET /?x=1?code=2 HTTP/1.1\r\n", "code", std::nullopt},  // the query ends at a second "?"
        {"GET /favicon.ico HTTP/1.1\r\n", "code", std::nullopt},
        {"GET   /?code=spaced\tHTTP/1.1\r\n", "code", "spaced"},  // runs of white space
        {"GET\xC2\xA0/?code=nbsp HTTP/1.1\r\n", "code", "nbsp"},  // Unicode white space splits too
        {"GET /?code=1\n", "code", "1"},
        {"GET\r\n", "code", std::nullopt},
        {"", "code", std::nullopt},
        {"\r\nGET /?code=1 HTTP/1.1", "code", std::nullopt},  // only the first line counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(extract_query_param(c.request, c.name), c.expected) << c.request;
}

}  // namespace
}  // namespace orvella

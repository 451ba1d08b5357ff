// Live events cut into NOTIFY-sized parts and put back together, whatever arrives in between.
#include "cluster/relay_payload.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella {
namespace {

// Session 0 fills the field that these message tests do not use.
LiveEvent message(std::int64_t user, std::string text) {
    return {LiveEvent::Kind::Message, user, 0,
            std::make_shared<const std::string>(std::move(text))};
}

// A frame of `bytes` bytes in which a three-byte character may straddle any cut.
std::string frame_of(std::size_t bytes) {
    // The loop settles into seven-byte cycles of one three-byte character and four x. The result
    // may exceed `bytes` by up to two, when the last character added is the wide one.
    std::string out = "{\"type\":\"pomodoro_state_changed\",\"state\":{\"note\":\"";
    while (out.size() + 2 < bytes) out += (out.size() % 7 == 0) ? "\u20ac" : "x";
    return out + "\"}";
}

// Looks only at the end of the part: counts the trailing continuation bytes and compares them with
// what the lead byte before them calls for. A part ending in E2 82 has one where E2 needs two, so
// it fails.
bool valid_utf8_cut(const std::string& part) {
    // No part may end inside a character: NOTIFY refuses text that is not valid.
    std::size_t i = part.size();
    std::size_t continuation = 0;
    while (i > 0 && (static_cast<unsigned char>(part[i - 1]) & 0xC0) == 0x80) --i, ++continuation;
    // An empty part passes; one made of continuation bytes alone has no lead byte and fails.
    if (i == 0) return continuation == 0;
    unsigned char lead = static_cast<unsigned char>(part[i - 1]);
    std::size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return need == continuation;
}

TEST(LiveEventRelay, EveryEventComesBackWholeFromPartsUnderTheLimit) {
    // With "inst-A", one-digit ids and part numbers reserved as 64:64, the header takes 24 bytes
    // and leaves 7776 for data. So 16584 bytes need three parts and 65536 need nine.
    const std::vector<std::pair<LiveEvent, std::size_t>> events = {
        {message(7, "{\"type\":\"tracking_stopped\"}"), 1},
        {message(7, frame_of(kRelayPartLimit - 60)), 1},  // just under one part's room
        {message(7, frame_of(kRelayPartLimit)), 2},       // just over it
        {message(9, frame_of(16 * 1024 + 200)), 3},       // a pomodoro record at its limit
        {message(9, frame_of(64 * 1024)), 9},             // the largest frame a socket takes
        {{LiveEvent::Kind::CloseUser, 12, 0, nullptr}, 1},
        {{LiveEvent::Kind::CloseSession, 12, 345, nullptr}, 1},
    };
    // Stays at one digit for these seven events; a longer number would widen the header and shrink
    // the room.
    std::uint64_t sequence = 0;
    for (auto& [event, expected_parts] : events) {
        auto parts = encode_live_event(event, "inst-A", ++sequence);
        std::size_t size = event.text ? event.text->size() : 0;
        EXPECT_EQ(parts.size(), expected_parts) << size;
        for (auto& p : parts) {
            EXPECT_LE(p.size(), kRelayPartLimit);
            EXPECT_TRUE(valid_utf8_cut(p));
        }
        // Arriving backwards changes nothing.
        std::reverse(parts.begin(), parts.end());
        LiveEventAssembler assembler;
        std::optional<LiveEventAssembler::Received> got;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            got = assembler.add(parts[i]);
            // Only the last part to arrive may yield the event, here the one numbered 0.
            EXPECT_EQ(got.has_value(), i + 1 == parts.size());
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(got->instance, "inst-A");
        EXPECT_EQ(got->event.kind, event.kind);
        EXPECT_EQ(got->event.user_id, event.user_id);
        EXPECT_EQ(got->event.session_id, event.session_id);
        EXPECT_EQ(got->event.text ? *got->event.text : "", event.text ? *event.text : "");
        // A finished event must leave nothing behind in the assembler.
        EXPECT_EQ(assembler.pending(), 0u);
    }
}

TEST(LiveEventRelay, InterleavedEventsOfTwoInstancesStaySeparate) {
    auto a = encode_live_event(message(1, frame_of(20000)), "A", 5);
    // Only the instance name tells these two events apart, so this fails if the key is the
    // sequence alone.
    auto b = encode_live_event(message(2, frame_of(17000)), "B", 5);  // same sequence number
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    LiveEventAssembler assembler;
    std::vector<LiveEventAssembler::Received> done;
    // Feeds A0, B0, A1, B1, A2, B2, so A completes first and is done[0].
    for (std::size_t i = 0; i < 3; ++i)
        for (auto* parts : {&a, &b})
            if (auto got = assembler.add((*parts)[i])) done.push_back(*got);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].instance, "A");
    EXPECT_EQ(*done[0].event.text, frame_of(20000));
    EXPECT_EQ(done[1].event.user_id, 2);
    EXPECT_EQ(*done[1].event.text, frame_of(17000));
}

TEST(LiveEventRelay, ForeignOrDamagedPayloadsAreRefusedNotFatal) {
    LiveEventAssembler assembler;
    // Each payload breaks one rule or more: too few colons, another version, an empty instance, a
    // field that is not a number, a part number not below the total, a total of 0 or above 64, or
    // an unknown kind.
    for (std::string bad :
         {"", "hello", "o1:A:1:0:1:m:7:0", "o2:A:1:0:1:m:7:0:{}", "o1::1:0:1:m:7:0:{}",
          "o1:A:x:0:1:m:7:0:{}", "o1:A:1:1:1:m:7:0:{}", "o1:A:1:0:0:m:7:0:{}",
          "o1:A:1:0:1:z:7:0:{}", "o1:A:1:0:1:m:-:0:{}", "o1:A:1:0:999:m:7:0:{}"}) {
        bool malformed = false;
        EXPECT_FALSE(assembler.add(bad, &malformed)) << bad;
        EXPECT_TRUE(malformed) << bad;
    }
    // Starts as true to prove that add() resets it for a good payload.
    bool malformed = true;
    // The colon inside the JSON must stay in the data and not be taken for a separator.
    auto ok = assembler.add("o1:A:1:0:1:m:7:0:{\"a\":\"b:c\"}", &malformed);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(malformed);
    EXPECT_EQ(*ok->event.text, "{\"a\":\"b:c\"}");
}

}  // namespace
}  // namespace orvella

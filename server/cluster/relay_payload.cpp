/*
 * Packs a live event into colon-separated text parts and rebuilds it at the receiver. The encoder
 * measures its header first, cuts the text into pieces that fit the room left, and repeats the
 * full header on each piece, so parts can arrive in any order. The assembler checks the header
 * fields before it stores anything, returns a one-part event directly, and holds longer ones under
 * instance and sequence until no piece is missing.
 */
#include "cluster/relay_payload.h"

#include <charconv>

namespace orvella {

namespace {

constexpr std::string_view kVersion = "o1";
constexpr std::size_t kMaxParts = 64;  // 64 parts hold far more than the largest live frame
// Bounds how many unfinished events add() holds when parts never arrive.
constexpr std::size_t kMaxPending = 256;

// kind_of() reads these letters back on the receiving instance, so the two functions must change
// together.
char kind_letter(LiveEvent::Kind kind) {
    switch (kind) {
        case LiveEvent::Kind::Message:
            return 'm';
        case LiveEvent::Kind::CloseUser:
            return 'u';
        case LiveEvent::Kind::CloseSession:
            return 's';
    }
    return 'm';
}

std::optional<LiveEvent::Kind> kind_of(std::string_view letter) {
    if (letter == "m") return LiveEvent::Kind::Message;
    if (letter == "u") return LiveEvent::Kind::CloseUser;
    if (letter == "s") return LiveEvent::Kind::CloseSession;
    return std::nullopt;
}

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole field: "12x" yields 12 but stops before the x, so it is
    // refused.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Cuts before `limit` bytes without splitting a UTF-8 character: the payload is text.
std::size_t cut_at(std::string_view data, std::size_t limit) {
    if (data.size() <= limit) return data.size();
    // data[n] is the first byte left out. With two three-byte characters and a limit of 4, data[4]
    // is a continuation byte, so the cut moves back to 3.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(data[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

std::vector<std::string> encode_live_event(const LiveEvent& event, std::string_view instance,
                                           std::uint64_t sequence) {
    std::string_view data = event.text ? std::string_view(*event.text) : std::string_view();
    // o1:<instance>:<sequence>:<part>:<parts>:<kind>:<user>:<session>:<data>
    auto header = [&](std::size_t part, std::size_t parts) {
        return std::string(kVersion) + ":" + std::string(instance) + ":" +
               std::to_string(sequence) + ":" + std::to_string(part) + ":" + std::to_string(parts) +
               ":" + kind_letter(event.kind) + ":" + std::to_string(event.user_id) + ":" +
               std::to_string(event.session_id) + ":";
    };
    // The header's length with the widest part numbers, so every part fits.
    std::size_t room = kRelayPartLimit - header(kMaxParts, kMaxParts).size();
    std::vector<std::string_view> pieces;
    // Runs at least once, so an event without text still makes one part, with empty data.
    do {
        std::size_t n = cut_at(data, room);
        pieces.push_back(data.substr(0, n));
        data.remove_prefix(n);
    } while (!data.empty());
    std::vector<std::string> out;
    out.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        out.push_back(header(i, pieces.size()).append(pieces[i]));
    return out;
}

std::optional<LiveEventAssembler::Received> LiveEventAssembler::add(std::string_view payload,
                                                                    bool* malformed) {
    // Assumed bad until the header passes, so the early returns need not set it.
    if (malformed) *malformed = true;
    std::string_view fields[8];
    std::string_view rest = payload;
    // Only the first eight colons separate fields; `rest` keeps the data with any colons of its
    // own.
    for (auto& f : fields) {
        auto colon = rest.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        f = rest.substr(0, colon);
        rest.remove_prefix(colon + 1);
    }
    auto sequence = number<std::uint64_t>(fields[2]);
    auto part = number<std::size_t>(fields[3]);
    auto parts = number<std::size_t>(fields[4]);
    auto kind = kind_of(fields[5]);
    auto user = number<std::int64_t>(fields[6]);
    auto session = number<std::int64_t>(fields[7]);
    if (fields[0] != kVersion || fields[1].empty() || !sequence || !part || !parts || !kind ||
        !user || !session || *parts == 0 || *parts > kMaxParts || *part >= *parts)
        return std::nullopt;
    if (malformed) *malformed = false;

    std::string text;
    if (*parts == 1) {
        text.assign(rest);
    } else {
        // Must come before the lookup: clearing afterwards would leave `pending` dangling.
        if (m_pending.size() >= kMaxPending) m_pending.clear();
        auto key = std::make_pair(std::string(fields[1]), *sequence);
        auto& pending = m_pending[key];
        if (pending.parts.empty()) pending.parts.resize(*parts);
        // Parts of one event must agree on the total, otherwise the whole event is dropped.
        if (pending.parts.size() != *parts) {
            m_pending.erase(key);
            if (malformed) *malformed = true;
            return std::nullopt;
        }
        // A repeated part overwrites its slot but is not counted twice, so two copies of part 0
        // cannot complete a two-part event.
        if (pending.parts[*part].empty() && !rest.empty()) ++pending.received;
        pending.parts[*part].assign(rest);
        if (pending.received < *parts) return std::nullopt;
        for (auto& p : pending.parts) text += p;
        m_pending.erase(key);
    }
    Received out;
    out.instance.assign(fields[1]);
    out.event.kind = *kind;
    out.event.user_id = *user;
    out.event.session_id = *session;
    // The other kinds keep a null text, as they had when they were sent.
    if (*kind == LiveEvent::Kind::Message)
        out.event.text = std::make_shared<const std::string>(std::move(text));
    return out;
}

}  // namespace orvella

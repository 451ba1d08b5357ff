/*
 * Builds both ends of the page bridge: the script injected into the page and the native code that
 * reads its calls. One token ties them together, so the same value has to go to the shim, the
 * parser and the emit script. A page call arrives as JSON, has its token checked and becomes a
 * BridgeMessage; its result goes back through bridge_reply, which the shim unwraps. Events travel
 * the other way, as script text that calls the shim's emit function.
 */
#include "bridge_protocol.h"

#include <sys/random.h>

namespace orvella {

namespace {

// Compares without an early exit so the token cannot be guessed byte by byte from timing.
bool same_token(std::string_view a, std::string_view b) {
    // Unequal lengths return at once, which reveals only the length, and that is the same for each
    // token made here.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Each differing bit stays set in diff, so a mismatch in the first byte costs the same full
    // pass as one in the last.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Runs only in the top frame and only once, since a second run finds __ORVELLA__ already set. The
// token stays inside the closure, and emit drops events that carry a different one. Only
// "app-command" is held while nobody listens, up to 16 payloads; other events without a listener
// are lost. Held payloads are delivered from a timer, after listen has returned. Each listen call
// wraps its handler in a new function, so registering one handler twice gives two entries that are
// removed separately.
constexpr std::string_view kShim = R"JS((() => {
  if (window.top !== window || window.__ORVELLA__) return;
  const handler = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.@HANDLER@;
  if (!handler) return;
  const token = @TOKEN@;
  // A rejection carries the kind for code that acts on it; as text it is the message alone, as the
  // plain string it used to be.
  const failure = (message, kind) => {
    const error = new Error(message);
    error.kind = typeof kind === "string" ? kind : "failed";
    error.toString = () => message;
    return error;
  };
  const post = (message) => handler.postMessage(JSON.stringify(Object.assign({ token }, message)))
    .then((raw) => {
      const reply = JSON.parse(raw);
      if (reply.ok) return reply.value;
      throw failure(reply.error, reply.kind);
    }, (error) => {
      throw failure(String(error && error.message !== undefined ? error.message : error), "failed");
    });
  const listeners = new Map();
  // A command from a second process may come while the page is still loading its listener; it is
  // held until one listens (the shell answers "did not answer" if none does in time).
  const heldUntilHeard = new Map([["app-command", []]]);
  const deliver = (event, payload) => {
    for (const handle of Array.from(listeners.get(event) || [])) {
      try { handle(payload); } catch (error) { console.error("Shell event handler failed:", error); }
    }
  };
  const emit = (secret, event, payload) => {
    if (secret !== token) return;
    const held = heldUntilHeard.get(event);
    if (held && !(listeners.get(event) || new Set()).size) {
      if (held.length < 16) held.push(payload);
      return;
    }
    deliver(event, payload);
  };
  const listen = (event, handle) => {
    if (typeof event !== "string" || typeof handle !== "function")
      return Promise.reject("listen expects an event name and a handler");
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = (payload) => handle(payload);
    listeners.get(event).add(entry);
    const held = heldUntilHeard.get(event);
    if (held && held.length) setTimeout(() => { for (const payload of held.splice(0)) deliver(event, payload); });
    return Promise.resolve(() => { const set = listeners.get(event); if (set) set.delete(entry); });
  };
  const bridge = Object.freeze({
    invoke: (command, args) => post({ kind: "invoke", name: command, args: args === undefined ? {} : args }),
    listen,
    setTheme: (theme) => post({ kind: "window", name: "set_theme", args: { theme } }).then(() => undefined),
    setFullscreen: (on) => post({ kind: "window", name: "set_fullscreen", args: { on } }).then(() => undefined),
  });
  Object.defineProperty(window, "__ORVELLA__", { value: bridge, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, "__ORVELLA_EMIT__", { value: emit, enumerable: false, configurable: false, writable: false });
})();)JS";

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

std::string make_bridge_token() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, or -1 when a signal interrupts it, so the loop
    // continues from what is already filled.
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0) filled += static_cast<std::size_t>(n);
    }
    std::string token;
    for (unsigned char b : bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        // High digit first: byte 0x3f adds "3f", and 16 bytes give 32 characters.
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

Result<BridgeMessage> parse_bridge_message(std::string_view json, std::string_view token) {
    // With an error code the parser reports bad JSON without throwing; valid JSON that is not an
    // object ends in the same error.
    boost::system::error_code ec;
    boost::json::value parsed = boost::json::parse(json, ec);
    const boost::json::object* object = ec ? nullptr : parsed.if_object();
    if (!object) return make_error(ErrorKind::InvalidArgs, "malformed bridge message");
    const boost::json::value* sent_token = object->if_contains("token");
    // Checked before kind and name, so a caller without the token gets the same refusal whatever
    // else it sent.
    if (!sent_token || !sent_token->is_string() || !same_token(sent_token->as_string(), token))
        return make_error(ErrorKind::Refused, "bridge call refused: not from a page of the shell");
    const boost::json::value* kind = object->if_contains("kind");
    const boost::json::value* name = object->if_contains("name");
    if (!kind || !kind->is_string() || !name || !name->is_string())
        return make_error(ErrorKind::InvalidArgs, "malformed bridge message");
    BridgeMessage message;
    if (kind->as_string() == "invoke") {
        message.kind = BridgeMessage::Kind::Invoke;
    } else if (kind->as_string() == "window") {
        message.kind = BridgeMessage::Kind::Window;
    } else {
        return make_error(ErrorKind::InvalidArgs, "malformed bridge message");
    }
    message.name = std::string(name->as_string());
    const boost::json::value* args = object->if_contains("args");
    // Missing args become {}, but args that are present are passed on whatever their JSON type, so
    // whoever uses them must check it.
    message.args = args ? *args : boost::json::object{};
    return message;
}

// The shim branches on "ok" and then reads either "value" or "error" with "kind", so these key
// names must change in both places together.
std::string bridge_reply(const Result<boost::json::value>& result) {
    boost::json::object reply;
    reply["ok"] = result.ok();
    if (result.ok()) {
        reply["value"] = result.value();
    } else {
        reply["error"] = result.error();
        reply["kind"] = error_kind_name(result.error_kind());
    }
    return boost::json::serialize(reply);
}

std::string bridge_shim_source(std::string_view token) {
    std::string source(kShim);
    // The handler goes in first so that the token's text is never searched for @HANDLER@. The
    // token is inserted as a JSON string, which brings its own quotes and escapes; the shim
    // therefore has none around @TOKEN@.
    replace_all(source, "@HANDLER@", kBridgeHandlerName);
    replace_all(source, "@TOKEN@", boost::json::serialize(boost::json::value(token)));
    return source;
}

std::string bridge_emit_script(std::string_view token, std::string_view event,
                               const boost::json::value& payload) {
    // The && guard makes the script do nothing in a page where the shim did not install itself.
    // All three arguments are serialised as JSON, so quotes in them cannot end the call early.
    return "window.__ORVELLA_EMIT__ && window.__ORVELLA_EMIT__(" +
           boost::json::serialize(boost::json::value(token)) + ", " +
           boost::json::serialize(boost::json::value(event)) + ", " +
           boost::json::serialize(payload) + ");";
}

}  // namespace orvella

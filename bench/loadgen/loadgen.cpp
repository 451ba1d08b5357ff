// Open-loop HTTP load at a fixed rate. Each request has a scheduled start time, and its latency is
// counted from that time, not from when a connection was free to send it: a stalled service shows
// up as the queue it builds, which a closed-loop tool like wrk hides (coordinated omission).
//
//   orvella-loadgen --url http://127.0.0.1:8000/api/time-tracking/current/ --rate 5000
//                   [--connections 50] [--seconds 10] [--method POST] [--header "K: V"]...
//                   [--body '{"a":1}']... (several bodies are sent in turn)
#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using tcp = asio::ip::tcp;

namespace {

struct Options {
    std::string host;
    std::string port;
    std::string target;
    http::verb method = http::verb::get;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> bodies;
    double rate = 1000;
    int connections = 50;
    double seconds = 10;
};

// A complete response adds one latency whatever its status, so non_2xx counts a subset of
// latencies_ms. A request whose write or read failed counts in errors and adds no latency.
struct Stats {
    std::vector<double> latencies_ms;
    long long errors = 0;
    long long non_2xx = 0;
};

// from_chars stops at the first character it cannot use, so the end check refuses "50x". Written
// as !(value > 0), the range test refuses NaN along with zero and negatives.
double number_arg(std::string_view text, std::string_view name) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !(value > 0))
        throw std::invalid_argument(std::string(name) + " must be a positive number, got \"" +
                                    std::string(text) + "\"");
    return value;
}

Options parse_options(int argc, char** argv) {
    Options options;
    std::optional<std::string> url;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) throw std::invalid_argument(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--url")
            url = std::string(value());
        else if (arg == "--rate")
            options.rate = number_arg(value(), "--rate");
        else if (arg == "--connections")
            options.connections = static_cast<int>(number_arg(value(), "--connections"));
        else if (arg == "--seconds")
            options.seconds = number_arg(value(), "--seconds");
        else if (arg == "--method")
            options.method = http::string_to_verb(value());
        else if (arg == "--body")
            options.bodies.emplace_back(value());
        else if (arg == "--header") {
            std::string_view header = value();
            // Only the first colon splits, so "X-Time: 10:30" gives the name "X-Time" and, once
            // its leading space is dropped, the value "10:30".
            auto colon = header.find(':');
            if (colon == std::string_view::npos)
                throw std::invalid_argument("--header must be \"Name: value\"");
            std::string_view field = header.substr(colon + 1);
            while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
            options.headers.emplace_back(std::string(header.substr(0, colon)), std::string(field));
        } else
            throw std::invalid_argument("unknown option " + std::string(arg));
    }
    if (!url) throw std::invalid_argument("--url is required");
    // string_to_verb is case-sensitive: "post" becomes unknown and is refused here, while "POST"
    // passes.
    if (options.method == http::verb::unknown)
        throw std::invalid_argument("--method is not an HTTP method");
    auto parsed = boost::urls::parse_absolute_uri(*url);
    if (!parsed || parsed->scheme() != "http" || parsed->host().empty())
        throw std::invalid_argument("--url must be an http:// address");
    options.host = parsed->host();
    options.port = parsed->has_port() ? std::string(parsed->port()) : "80";
    // A URL with no path or query has an empty target, but a request line needs one.
    options.target = parsed->encoded_target().empty() ? "/" : std::string(parsed->encoded_target());
    return options;
}

// Runs on the one thread that calls run(), so its queues and counters need no lock. schedule()
// puts due times into waiting_, dispatch() pairs them with idle connections, and send() ends in
// done(), directly or through failed(), which dispatches again. report() is meaningful only after
// run() has returned.
class Generator {
public:
    // interval_ reads options_.rate, so options_ must stay declared before it. A rate of 5000
    // gives an interval of 200 microseconds.
    Generator(asio::io_context& io, Options options)
        : io_(io),
          options_(std::move(options)),
          timer_(io),
          interval_(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(1.0 / options_.rate))) {}

    // Connections are opened before the clock starts, so connecting adds nothing to the latencies.
    // A connection failure here throws out of run(), whereas a later one is counted by failed().
    void run() {
        tcp::resolver resolver(io_);
        endpoints_ = resolver.resolve(options_.host, options_.port);
        for (int i = 0; i < options_.connections; ++i) {
            auto connection = std::make_shared<Connection>(io_);
            asio::connect(connection->stream.socket(), endpoints_);
            connection->stream.socket().set_option(tcp::no_delay(true));
            idle_.push_back(connection);
        }
        start_ = Clock::now();
        next_ = start_;
        end_ = start_ + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(options_.seconds));
        schedule();
        io_.run();
    }

    void report() {
        auto& l = stats_.latencies_ms;
        std::sort(l.begin(), l.end());
        // Nearest-rank percentile: of 10 samples, p50 takes ceil(5) - 1 = index 4 and p99 takes
        // ceil(9.9) - 1 = index 9. Without the empty check a rank of 0 minus 1 would wrap around
        // in size_t.
        auto at = [&](double p) {
            if (l.empty()) return 0.0;
            auto index =
                static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(l.size()))) - 1;
            return l[std::min(index, l.size() - 1)];
        };
        // finished_ is taken after the backlog has drained: 10000 answers asked for over 10 s but
        // complete after 12.5 s show as 800/s.
        double elapsed = std::chrono::duration<double>(finished_ - start_).count();
        std::printf("requests %zu in %.1f s (%.0f/s, asked %.0f/s), errors %lld, non-2xx %lld\n",
                    l.size(), elapsed, static_cast<double>(l.size()) / elapsed, options_.rate,
                    stats_.errors, stats_.non_2xx);
        std::printf("latency ms: p50 %.3f p90 %.3f p99 %.3f p99.9 %.3f max %.3f\n", at(50), at(90),
                    at(99), at(99.9), l.empty() ? 0.0 : l.back());
    }

private:
    // The asynchronous calls use these members by reference, so their handlers hold a shared_ptr
    // to the connection. The buffer lasts across requests because a read may take in bytes beyond
    // the current response.
    struct Connection {
        explicit Connection(asio::io_context& io) : stream(io) {}
        beast::tcp_stream stream;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::string_body> response;
        Clock::time_point scheduled;
    };

    // Issues every request whose time has come, then sleeps until the next one is due.
    void schedule() {
        auto now = Clock::now();
        // Missed slots are queued under their own times, so a late wake-up neither lowers the load
        // nor hides the delay. At 1000/s, waking at 13.4 ms with next_ at 10 ms queues 10, 11, 12
        // and 13 and leaves next_ at 14. end_ itself is excluded.
        while (next_ <= now && next_ < end_) {
            waiting_.push_back(next_);
            next_ += interval_;
        }
        dispatch();
        if (next_ < end_) {
            timer_.expires_at(next_);
            timer_.async_wait([this](beast::error_code ec) {
                if (!ec) schedule();
            });
        } else {
            done_scheduling_ = true;
            finish_if_drained();
        }
    }

    void dispatch() {
        // With no idle connection a slot stays queued, and that wait is part of its latency. The
        // oldest slot goes first, on the connection that was freed last.
        while (!waiting_.empty() && !idle_.empty()) {
            auto connection = idle_.back();
            idle_.pop_back();
            auto scheduled = waiting_.front();
            waiting_.pop_front();
            send(connection, scheduled);
        }
    }

    void send(const std::shared_ptr<Connection>& connection, Clock::time_point scheduled) {
        connection->scheduled = scheduled;
        auto& request = connection->request;
        request = {};
        request.method(options_.method);
        request.target(options_.target);
        request.version(11);
        request.set(http::field::host, options_.host);
        // set() replaces a field of the same name, so a given Host header overrides the one above
        // and a repeated name keeps its last value.
        for (const auto& [name, value] : options_.headers) request.set(name, value);
        if (!options_.bodies.empty()) {
            // With 3 bodies, requests 0, 1, 2 and 3 carry bodies 0, 1, 2 and 0. prepare_payload()
            // then sets the Content-Length to match.
            request.body() = options_.bodies[sent_ % options_.bodies.size()];
            request.prepare_payload();
        }
        ++sent_;
        ++in_flight_;
        http::async_write(
            connection->stream, request, [this, connection](beast::error_code ec, size_t) {
                if (ec) return failed(connection);
                connection->response = {};
                http::async_read(connection->stream, connection->buffer, connection->response,
                                 [this, connection](beast::error_code ec, size_t) {
                                     if (ec) return failed(connection);
                                     auto latency = std::chrono::duration<double, std::milli>(
                                         Clock::now() - connection->scheduled);
                                     stats_.latencies_ms.push_back(latency.count());
                                     if (connection->response.result_int() / 100 != 2)
                                         ++stats_.non_2xx;
                                     done(connection);
                                 });
            });
    }

    // A broken connection is replaced so the offered rate stays what was asked.
    void failed(const std::shared_ptr<Connection>& connection) {
        ++stats_.errors;
        beast::error_code ignored;
        connection->stream.socket().close(ignored);
        // A new Connection also brings an empty buffer; the old one may hold part of a broken
        // reply.
        auto fresh = std::make_shared<Connection>(io_);
        beast::error_code ec;
        asio::connect(fresh->stream.socket(), endpoints_, ec);
        done(ec ? nullptr : fresh);
    }

    // Ends a request, answered or failed, and is the one place that lowers in_flight_. A null
    // connection means reconnecting failed: the request still ends, but the pool stays one
    // smaller.
    void done(const std::shared_ptr<Connection>& connection) {
        --in_flight_;
        if (connection) idle_.push_back(connection);
        dispatch();
        finish_if_drained();
    }

    // Ends the run once no slot is still to come, queued or in flight. Without done_scheduling_
    // the run would stop in the first quiet gap between two slots.
    void finish_if_drained() {
        if (!done_scheduling_ || in_flight_ > 0 || !waiting_.empty()) return;
        finished_ = Clock::now();
        timer_.cancel();
        for (auto& connection : idle_) {
            beast::error_code ignored;
            connection->stream.socket().close(ignored);
        }
        io_.stop();
    }

    asio::io_context& io_;
    Options options_;
    asio::steady_timer timer_;
    Clock::duration interval_;
    tcp::resolver::results_type endpoints_;
    std::vector<std::shared_ptr<Connection>> idle_;
    std::deque<Clock::time_point> waiting_;
    Clock::time_point start_, next_, end_, finished_;
    bool done_scheduling_ = false;
    size_t sent_ = 0;
    long long in_flight_ = 0;
    Stats stats_;
};

}  // namespace

// Bad options or a failed first connection exit with 2. Failed requests and non-2xx answers show
// in the report alone and still exit with 0.
int main(int argc, char** argv) {
    try {
        Options options = parse_options(argc, argv);
        asio::io_context io;
        Generator generator(io, std::move(options));
        generator.run();
        generator.report();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvella-loadgen: %s\n", error.what());
        return 2;
    }
}

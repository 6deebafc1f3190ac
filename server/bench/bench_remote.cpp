// bench-remote - the server's cost on loopback, in one process, each figure next to its goal
// and next to the floors it cannot go below on this machine:
//   - an 8M-point read (volts and times) through vqscope-server, against the same read
//     in-process, a minimal gRPC stream of the same bytes, and the same bytes through a bare
//     TCP socket on loopback;
//   - simple queries per second from one C++ client, against a minimal gRPC echo and the same
//     query in-process.
// Every round runs each contender once, in turn (interleaved); the median of the rounds counts.
//
//     cmake --build BUILD --target bench-remote && BUILD/server/bench-remote
//     BUILD/server/bench-remote --serve-floor   # the echo alone, for the Python benchmark
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench_floor.grpc.pb.h"
#include "client.hpp"
#include "server.hpp"
#include "vqscope.h"
#include "vqscope_core.grpc.pb.h"
#include "vqscope_setup.grpc.pb.h"
#include "vqscope_waveform.grpc.pb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kPoints = 8u << 20;
// With 8388608 points this is 2 * 8388608 * 8 = 134217728 bytes, which the report prints as 128
// MiB.
constexpr std::size_t kRecordBytes = 2 * std::size_t{kPoints} * sizeof(double);  // volts and times
constexpr uint32_t kFloorChunk = 1u << 20;  // as the server streams
constexpr int kRounds = 9;
constexpr int kCalls = 2000;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Takes its own copy, so the sort leaves the caller's round order alone. The vector must not be
// empty. Nine figures give index 9 / 2 = 4, the fifth smallest; an even count would give the upper
// of the two middle values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class FloorService final : public vqbench::Floor::Service {
public:
    explicit FloorService(const std::vector<char> &source) : source_(source) {}
    grpc::Status Echo(grpc::ServerContext *, const vqbench::Number *rq, vqbench::Number *rs) override {
        rs->set_value(rq->value());
        return grpc::Status::OK;
    }
    grpc::Status Stream(grpc::ServerContext *, const vqbench::StreamRequest *rq,
                        grpc::ServerWriter<vqbench::Chunk> *out) override {
        // A request for more than the source holds is cut to its size. The benchmark asks for
        // 134217728 bytes in pieces of 1048576, so it gets 128 messages.
        const std::size_t total = std::min<std::size_t>(rq->bytes(), source_.size());
        // A chunk of 0 would never move the offset forward, so it counts as 1.
        const std::size_t chunk = std::max<std::size_t>(rq->chunk(), 1);
        vqbench::Chunk message;
        for (std::size_t at = 0; at < total; at += chunk) {
            message.set_data(source_.data() + at, std::min(chunk, total - at));
            // Write returns false once the stream is broken, for instance when the client has
            // gone; further pieces could not arrive.
            if (!out->Write(message)) break;
        }
        return grpc::Status::OK;
    }

private:
    // Held by reference, not copied, so the vector has to outlive the service; main declares the
    // source first.
    const std::vector<char> &source_;
};

// Port 0 lets the system pick a free port, and gRPC stores it in port during BuildAndStart, so
// port counts only after a non-null return. The server does not own the service, which must
// outlive it.
std::unique_ptr<grpc::Server> start_floor(FloorService &service, int &port) {
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    return builder.BuildAndStart();
}

// The same bytes through one TCP connection on loopback, with no framing at all.
class BareSocket {
public:
    explicit BareSocket(const std::vector<char> &source) : source_(source) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The zeroed address asks for port 0, so bind picks a free one. getsockname writes the
        // chosen port back into address, which the connect below then uses.
        if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        sender_ = std::thread([this] {
            const int peer = accept(listener_, nullptr, nullptr);
            char go = 0;
            // One byte from the receiver asks for one full pass over the source, so each pass
            // starts within the timed call. When the receiver closes its end, read returns 0 and
            // the thread finishes.
            while (peer >= 0 && read(peer, &go, 1) == 1) {
                for (std::size_t at = 0; at < source_.size();) {
                    const ssize_t n = write(peer, source_.data() + at, std::min<std::size_t>(kFloorChunk, source_.size() - at));
                    if (n <= 0) break;
                    at += static_cast<std::size_t>(n);
                }
            }
            if (peer >= 0) close(peer);
        });
        receiver_ = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(receiver_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) receiver_ = -1;
    }
    ~BareSocket() {
        if (receiver_ >= 0) close(receiver_);
        // The receiver has to be closed before the join: that is what ends the sender's blocking
        // read.
        if (sender_.joinable()) sender_.join();
        close(listener_);
    }
    // The buffer's size must match the source's: a smaller one leaves bytes in the socket for the
    // next round, a larger one waits for bytes that never come.
    bool receive(std::vector<char> &into) {
        if (receiver_ < 0 || write(receiver_, "g", 1) != 1) return false;
        for (std::size_t at = 0; at < into.size();) {
            const ssize_t n = read(receiver_, into.data() + at, into.size() - at);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    const std::vector<char> &source_;
    int listener_ = -1, receiver_ = -1;
    std::thread sender_;
};

// Seconds are divided by the in-process reference: 0.2 s against 0.05 s prints 4.0x. GB here means
// 1e9 bytes, so 134217728 bytes in 0.1 s give 1.34 GB/s.
void print_ratio(const char *what, double seconds, double reference, double bytes) {
    std::printf("  %-44s %8.1f ms  %5.2f GB/s  %6.1fx in-process\n", what, seconds * 1e3, bytes / seconds / 1e9,
                seconds / reference);
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<char> source(kRecordBytes);
    // 131 is odd, so the pattern passes through all 256 byte values before it repeats, and a
    // buffer left zeroed cannot match it.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 131);
    FloorService floor_service(source);
    int floor_port = 0;
    auto floor = start_floor(floor_service, floor_port);
    if (!floor) return 1;
    if (argc > 1 && std::string(argv[1]) == "--serve-floor") {
        std::printf("floor listening on 127.0.0.1:%d\n", floor_port);
        // A piped standard output is buffered in full, so without the flush the caller would wait
        // for the port while this process waits for the caller.
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);  // until the caller closes our standard input
        floor->Shutdown();
        return 0;
    }

    const std::string token = vqserver::generate_token();
    vqserver::Config config;
    config.token = token;
    std::string error;
    auto server = vqserver::Server::start(config, error);
    if (!server) {
        std::fprintf(stderr, "bench-remote: %s\n", error.c_str());
        return 1;
    }
    auto connection = vqremote::Connection::open("127.0.0.1:" + std::to_string(server->port()), token, error);
    if (!connection) {
        std::fprintf(stderr, "bench-remote: %s\n", error.c_str());
        return 1;
    }
    auto core = vqscope::rpc::Core::NewStub(connection->channel());
    auto waveform = vqscope::rpc::Waveform::NewStub(connection->channel());
    auto setup = vqscope::rpc::Setup::NewStub(connection->channel());
    auto floor_stub = vqbench::Floor::NewStub(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(floor_port), grpc::InsecureChannelCredentials()));
    BareSocket bare(source);

    // The remote session and the local handle reach the one simulator of this process.
    vqscope::rpc::InitializeRequest open_rq;
    open_rq.set_resource("SIM VQ7312 VXI");
    vqscope::rpc::InitializeResponse opened;
    {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        // Two separate results: ok covers the transport, the status inside the response is the
        // driver's own.
        if (!core->Initialize(&ctx, open_rq, &opened).ok() || opened.status() < 0) return 1;
    }
    int local = 0;
    vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &local);
    std::vector<double> wave(kPoints), volts(kPoints), times(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i) wave[i] = std::sin(i * 1e-3);
    // Loaded once through the local handle; both handles then read channel 8. Increment 1 and
    // origin 0 keep the volts unscaled, as the exact comparison with wave below needs.
    if (vqscopeM_load_waveform(local, 8, wave.data(), 1, kPoints, 1, 4, 1e-9, 0, 1, 0) < 0) return 1;
    std::vector<char> received(kRecordBytes);

    std::vector<double> in_process, remote, floor_stream, bare_tcp;
    for (int round = 0; round < kRounds; ++round) {
        auto t = Clock::now();
        uint32_t points = 0;
        vqscopeM_read_waveform_sized(local, 8, volts.data(), times.data(), 4, kPoints, &points);
        in_process.push_back(seconds_since(t));

        // The in-process read has just filled this array, so stale values could hide a remote read
        // that wrote nothing. The clearing happens before the clock starts.
        std::fill(volts.begin(), volts.end(), 0.0);
        t = Clock::now();
        {
            grpc::ClientContext ctx;
            connection->prepare(ctx);
            vqscope::rpc::ReadWaveformRequest rq;
            rq.set_handle(opened.handle());
            rq.set_channel(8);
            rq.set_type(4);
            rq.set_with_times(true);
            auto reader = waveform->ReadWaveform(&ctx, rq);
            vqscope::rpc::ReadWaveformResponse chunk;
            // Both offsets count points and advance separately, as each message carries its volts
            // and times in separate byte fields.
            std::size_t at = 0, times_at = 0;
            while (reader->Read(&chunk)) {
                const std::size_t n = chunk.volts().size() / sizeof(double);
                if (at + n > kPoints || times_at + chunk.times().size() / sizeof(double) > kPoints) return 1;
                std::memcpy(volts.data() + at, chunk.volts().data(), n * sizeof(double));
                std::memcpy(times.data() + times_at, chunk.times().data(), chunk.times().size());
                at += n;
                times_at += chunk.times().size() / sizeof(double);
            }
            // Read returns false both at a normal end and on a failure; only Finish tells them
            // apart.
            const bool finished = reader->Finish().ok();
            remote.push_back(seconds_since(t));
            if (!finished || at != kPoints || times_at != kPoints || volts != wave) {
                std::fprintf(stderr, "bench-remote: remote read failed\n");
                return 1;
            }
        }

        t = Clock::now();
        {
            grpc::ClientContext ctx;
            vqbench::StreamRequest rq;
            rq.set_bytes(kRecordBytes);
            rq.set_chunk(kFloorChunk);
            auto reader = floor_stub->Stream(&ctx, rq);
            vqbench::Chunk chunk;
            std::size_t at = 0;
            while (reader->Read(&chunk) && at + chunk.data().size() <= received.size()) {
                std::memcpy(received.data() + at, chunk.data().data(), chunk.data().size());
                at += chunk.data().size();
            }
            const bool finished = reader->Finish().ok();
            floor_stream.push_back(seconds_since(t));
            if (!finished || at != kRecordBytes || received != source) return 1;
        }

        // The gRPC floor left these same bytes behind, so they are wiped for the comparison to
        // prove anything.
        std::fill(received.begin(), received.end(), 0);
        t = Clock::now();
        const bool bare_ok = bare.receive(received);
        bare_tcp.push_back(seconds_since(t));
        if (!bare_ok || received != source) return 1;
    }
    const double reference = median(in_process);
    std::printf("8M-point read, volts and times (%.0f MiB), median of %d interleaved rounds:\n",
                kRecordBytes / 1048576.0, kRounds);
    print_ratio("in-process", reference, reference, kRecordBytes);
    print_ratio("through vqscope-server (goal: at most 4x)", median(remote), reference, kRecordBytes);
    print_ratio("floor: minimal gRPC stream, same bytes", median(floor_stream), reference, kRecordBytes);
    print_ratio("floor: bare TCP socket, same bytes", median(bare_tcp), reference, kRecordBytes);

    vqscope::rpc::SingleHorizontalPointsQueryRequest q;
    q.set_handle(opened.handle());
    std::vector<double> rate_remote, rate_floor, rate_local;
    for (int round = 0; round < kRounds; ++round) {
        // Calls run one after another, each waiting for its answer, so the rate reflects the round
        // trip: 2000 calls in 0.2 s are 10000 a second.
        auto t = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            // A ClientContext serves one call only, so making one is part of the cost in both gRPC
            // loops.
            grpc::ClientContext ctx;
            connection->prepare(ctx);
            vqscope::rpc::SingleHorizontalPointsQueryResponse rs;
            if (!setup->SingleHorizontalPointsQuery(&ctx, q, &rs).ok() || rs.status() < 0) return 1;
        }
        rate_remote.push_back(kCalls / seconds_since(t));
        t = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            // No prepare here: the floor service reads no token or client name, so that metadata
            // weighs on the server's figure alone.
            grpc::ClientContext ctx;
            vqbench::Number rq, rs;
            rq.set_value(i);
            if (!floor_stub->Echo(&ctx, rq, &rs).ok()) return 1;
        }
        rate_floor.push_back(kCalls / seconds_since(t));
        t = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            uint32_t value = 0;
            if (vqscopeM_single_horizontal_points_query(local, &value) < 0) return 1;
        }
        rate_local.push_back(kCalls / seconds_since(t));
    }
    std::printf("simple query (points), %d calls a round, median of %d interleaved rounds:\n", kCalls, kRounds);
    std::printf("  %-44s %8.0f calls/s\n", "in-process", median(rate_local));
    std::printf("  %-44s %8.0f calls/s\n", "one C++ client (goal: at least 10000)", median(rate_remote));
    std::printf("  %-44s %8.0f calls/s\n", "floor: minimal gRPC echo, one C++ client", median(rate_floor));
    vqscopeM_close(local);
    // Dropping the connection cancels its lease, a call that would otherwise still be open when
    // the server shuts down.
    connection.reset();
    server->shutdown(std::chrono::seconds(1));
    floor->Shutdown();
    return 0;
}

// bench-remote - the server's cost on loopback, in one process: an 8M-point waveform read
// through vqscope-server against the same read in-process (interleaved, median of 9), and
// simple queries per second from one C++ client. Prints each figure next to its goal.
//
//     cmake --build BUILD --target bench-remote && BUILD/server/bench-remote
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "client.hpp"
#include "server.hpp"
#include "vqscope.h"
#include "vqscope_data.grpc.pb.h"
#include "vqscope_core.grpc.pb.h"
#include "vqscope_setup.grpc.pb.h"
#include "vqscope_waveform.grpc.pb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kPoints = 8u << 20;
constexpr int kRuns = 9;
constexpr int kCalls = 20000;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const std::string token = vqserver::generate_token();
    vqserver::Config config;
    config.token = token;
    std::string error;
    auto server = vqserver::Server::start(config, error);
    if (!server) {
        std::fprintf(stderr, "bench-remote: %s\n", error.c_str());
        return 1;
    }
    const std::string target = "127.0.0.1:" + std::to_string(server->port());
    auto connection = vqremote::Connection::open(target, token, error);
    if (!connection) {
        std::fprintf(stderr, "bench-remote: %s\n", error.c_str());
        return 1;
    }
    auto core = vqscope::rpc::Core::NewStub(connection->channel());
    auto waveform = vqscope::rpc::Waveform::NewStub(connection->channel());
    auto setup = vqscope::rpc::Setup::NewStub(connection->channel());

    // The remote session and the local handle reach the one simulator of this process.
    vqscope::rpc::InitializeRequest open_rq;
    open_rq.set_resource("SIM VQ7312 VXI");
    vqscope::rpc::InitializeResponse opened;
    {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        if (!core->Initialize(&ctx, open_rq, &opened).ok() || opened.status() < 0) return 1;
    }
    int local = 0;
    vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &local);
    std::vector<double> wave(kPoints), volts(kPoints), times(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i) wave[i] = std::sin(i * 1e-3);
    if (vqscopeM_load_waveform(local, 8, wave.data(), 1, kPoints, 1, 4, 1e-9, 0, 1, 0) < 0) return 1;

    std::vector<double> in_process, remote, remote_volts_only;
    std::vector<double> received;
    for (int run = 0; run < kRuns; ++run) {
        auto t = Clock::now();
        vqscopeM_read_waveform(local, 8, volts.data(), times.data(), 4);
        in_process.push_back(seconds_since(t));

        for (bool with_times : {true, false}) {
            t = Clock::now();
            grpc::ClientContext ctx;
            connection->prepare(ctx);
            vqscope::rpc::ReadWaveformRequest rq;
            rq.set_handle(opened.handle());
            rq.set_channel(8);
            rq.set_type(4);
            rq.set_with_times(with_times);
            auto reader = waveform->ReadWaveform(&ctx, rq);
            vqscope::rpc::ReadWaveformResponse chunk;
            size_t at = 0;
            while (reader->Read(&chunk)) {
                std::copy(chunk.volts().begin(), chunk.volts().end(), volts.begin() + static_cast<std::ptrdiff_t>(at));
                if (with_times)
                    std::copy(chunk.times().begin(), chunk.times().end(), times.begin() + static_cast<std::ptrdiff_t>(at));
                at += static_cast<size_t>(chunk.volts_size());
            }
            if (!reader->Finish().ok() || at != kPoints || volts[kPoints - 1] != wave[kPoints - 1]) {
                std::fprintf(stderr, "bench-remote: remote read failed\n");
                return 1;
            }
            (with_times ? remote : remote_volts_only).push_back(seconds_since(t));
        }
    }
    const double local_s = median(in_process), remote_s = median(remote);
    std::printf("8M-point read, volts and times: in-process %.1f ms, through the server %.1f ms (%.2f GB/s): "
                "ratio %.2f (goal: at most 4)\n",
                local_s * 1e3, remote_s * 1e3, 16.0 * kPoints / remote_s / 1e9, remote_s / local_s);
    std::printf("8M-point read, volts only through the server: %.1f ms\n", median(remote_volts_only) * 1e3);

    vqscope::rpc::SingleHorizontalPointsQueryRequest q;
    q.set_handle(opened.handle());
    std::vector<double> rates;
    for (int run = 0; run < 3; ++run) {
        auto t = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            grpc::ClientContext ctx;
            connection->prepare(ctx);
            vqscope::rpc::SingleHorizontalPointsQueryResponse rs;
            if (!setup->SingleHorizontalPointsQuery(&ctx, q, &rs).ok()) return 1;
        }
        rates.push_back(kCalls / seconds_since(t));
    }
    std::printf("simple query from one C++ client: %.0f calls/s (goal: at least 10000)\n", median(rates));
    vqscopeM_close(local);
    connection.reset();
    server->shutdown(std::chrono::seconds(1));
    return 0;
}

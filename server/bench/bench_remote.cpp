// vqscope-bench-remote - the server's cost, each figure a ratio to a reference measured in the
// same run, printed beside its goal. Every server runs in a process of its own, as does the
// measuring client: vqscope-server, a minimal synchronous gRPC service (an echo and a stream of
// the same bytes, this program with --serve-floor) and a bare socket sender (--serve-bare).
// Each round runs every contender once, in turn (interleaved); medians of the rounds count.
// The whole set runs twice: unpinned, then with every server on one CPU and the client on
// another.
//   - simple call: one C++ client's calls per second against the minimal echo, over TCP and
//     over a unix socket (goal: at least 0.95x);
//   - 8M-point read with times (128 MiB): against a minimal gRPC stream of the same bytes (goal:
//     at most 1.2x) and a bare TCP transfer of them (at most 2x); through the same-host shared
//     memory path against the same read in-process (at most 3x); the server's CPU time per read
//     against the minimal stream server's (at most 1.5x);
//   - a call on one's own instrument while another client holds its session lock on another
//     (goal: no slower than without the lock).
//
//     cmake --build BUILD --target bench-remote    # this, then the Python client's figures
//     BUILD/server/vqscope-bench-remote BUILD/server/vqscope-server [BUILD/tests/vqscope-test-server]
// (the test server's emulated cards give the session-lock figure; LD_LIBRARY_PATH must reach
// the stand-in I/O library).
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench_floor.grpc.pb.h"
#include "client.hpp"
#include "vqscope.h"
#include "vqscope_core.grpc.pb.h"
#include "vqscope_session.grpc.pb.h"
#include "vqscope_setup.grpc.pb.h"
#include "vqscope_waveform.grpc.pb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kPoints = 8u << 20;
constexpr std::size_t kRecordBytes = 2 * std::size_t{kPoints} * sizeof(double);  // volts and times
constexpr uint32_t kChunk = 1u << 20;  // as the server streams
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

std::vector<char> record_bytes() {
    std::vector<char> source(kRecordBytes);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 131);
    return source;
}

// ---- the references, each served by a process of its own ----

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

// The echo and stream on TCP and on @p unix_path; prints both addresses, serves until its
// standard input closes.
int serve_floor(const std::string &unix_path) {
    const std::vector<char> source = record_bytes();
    FloorService service(source);
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    if (!unix_path.empty()) builder.AddListeningPort("unix:" + unix_path, grpc::InsecureServerCredentials());
    builder.RegisterService(&service);
    auto server = builder.BuildAndStart();
    if (!server) return 1;
    std::printf("floor listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    server->Shutdown();
    return 0;
}

// The same bytes through one TCP connection, no framing: one record per byte received.
int serve_bare() {
    const std::vector<char> source = record_bytes();
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 1;
    std::printf("bare listening on 127.0.0.1:%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    const int peer = accept(listener, nullptr, nullptr);
    char go = 0;
    while (peer >= 0 && read(peer, &go, 1) == 1) {
        for (std::size_t at = 0; at < source.size();) {
            const ssize_t n = write(peer, source.data() + at, std::min<std::size_t>(kChunk, source.size() - at));
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
    }
    return 0;
}

// ---- processes ----

struct Child {
    pid_t pid = -1;
    int in = -1;  // its standard input (closing it stops the floor)
    std::string first_line;
};

void pin(pid_t pid, int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(pid, sizeof set, &set);
}

Child spawn(std::vector<std::string> args, int cpu) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return {};
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        pin(0, cpu);
        dup2(out[1], 1);
        dup2(in[0], 0);
        close(out[0]);
        close(in[1]);
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    c.in = in[1];
    for (char ch; read(out[0], &ch, 1) == 1 && ch != '\n';) c.first_line.push_back(ch);
    close(out[0]);
    return c;
}

void stop(Child &c) {
    if (c.in >= 0) close(c.in);
    if (c.pid > 0) {
        kill(c.pid, SIGTERM);
        waitpid(c.pid, nullptr, 0);
    }
}

std::string word(const std::string &line, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = line.find(' ', at) + 1;
    return line.substr(at, line.find(' ', at) - at);
}

// CPU time of every thread of @p pid so far, in seconds (nanosecond counts of the scheduler).
double cpu_seconds(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(dir + "/" + e->d_name + "/schedstat");
            double ns = 0;
            if (in >> ns) total += ns * 1e-9;
        }
        closedir(d);
    }
    return total;
}

// ---- the client ----

struct Servers {
    std::string tcp, token, unix_socket, unix_token, floor_tcp, floor_unix, bare, standin, standin_token;
    pid_t ours = -1, floor = -1;
};

bool fail(const char *what) {
    std::fprintf(stderr, "vqscope-bench-remote: %s\n", what);
    return false;
}

class Ours {
public:
    bool open(const std::string &target, const std::string &token) {
        std::string error;
        connection = vqremote::Connection::open(target, token, error);
        if (!connection) return fail(error.c_str());
        core = vqscope::rpc::Core::NewStub(connection->channel());
        setup = vqscope::rpc::Setup::NewStub(connection->channel());
        waveform = vqscope::rpc::Waveform::NewStub(connection->channel());
        session = vqscope::rpc::Session::NewStub(connection->channel());
        return true;
    }
    int initialize(const std::string &resource) {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        vqscope::rpc::InitializeRequest rq;
        rq.set_resource(resource);
        vqscope::rpc::InitializeResponse rs;
        return core->Initialize(&ctx, rq, &rs).ok() && rs.status() >= 0 ? rs.handle() : 0;
    }
    bool query(int handle) {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        vqscope::rpc::SingleHorizontalPointsQueryRequest q;
        q.set_handle(handle);
        vqscope::rpc::SingleHorizontalPointsQueryResponse rs;
        return setup->SingleHorizontalPointsQuery(&ctx, q, &rs).ok() && rs.status() >= 0;
    }
    bool lock(int handle, bool take) {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        if (take) {
            vqscope::rpc::LockSessionRequest rq;
            rq.set_handle(handle);
            vqscope::rpc::LockSessionResponse rs;
            return core->LockSession(&ctx, rq, &rs).ok() && rs.status() == 0;
        }
        vqscope::rpc::UnlockSessionRequest rq;
        rq.set_handle(handle);
        rq.set_caller_has_lock(1);
        vqscope::rpc::UnlockSessionResponse rs;
        return core->UnlockSession(&ctx, rq, &rs).ok() && rs.status() == 0;
    }
    bool load(int handle, const std::vector<double> &wave) {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        vqscope::rpc::LoadWaveformResponse rs;
        auto writer = waveform->LoadWaveform(&ctx, &rs);
        for (std::size_t at = 0; at < wave.size(); at += kChunk / sizeof(double)) {
            vqscope::rpc::LoadWaveformRequest m;
            if (at == 0) {
                m.set_handle(handle);
                m.set_channel(8);
                m.set_kind(1);
                m.set_count(static_cast<uint32_t>(wave.size()));
                m.set_type(4);
                m.set_x_increment(1e-9);
                m.set_y_increment(1);
            }
            const std::size_t n = std::min<std::size_t>(kChunk / sizeof(double), wave.size() - at);
            m.set_volts(wave.data() + at, n * sizeof(double));
            if (!writer->Write(m)) break;
        }
        writer->WritesDone();
        return writer->Finish().ok() && rs.status() >= 0;
    }
    bool read(int handle, std::vector<double> &volts, std::vector<double> &times) {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        vqscope::rpc::ReadWaveformSizedRequest rq;
        rq.set_handle(handle);
        rq.set_channel(8);
        rq.set_type(4);
        rq.set_capacity(kPoints);
        rq.set_with_times(true);
        auto reader = waveform->ReadWaveformSized(&ctx, rq);
        vqscope::rpc::ReadWaveformSizedResponse chunk;
        std::size_t at = 0, times_at = 0;
        while (reader->Read(&chunk)) {
            const std::size_t n = chunk.volts().size() / sizeof(double), m = chunk.times().size() / sizeof(double);
            if (at + n > volts.size() || times_at + m > times.size()) return false;
            std::memcpy(volts.data() + at, chunk.volts().data(), n * sizeof(double));
            std::memcpy(times.data() + times_at, chunk.times().data(), m * sizeof(double));
            at += n;
            times_at += m;
        }
        return reader->Finish().ok() && at == kPoints && times_at == kPoints;
    }
    // The same read through shared memory: the session's file, fetched from the descriptor
    // socket the first time and kept mapped, then copied into the caller's arrays, as a client
    // filling arrays it keeps does (@p copy false: the arrays are the mapping itself).
    bool read_shared(int handle, std::vector<double> &volts, std::vector<double> &times, bool copy) {
        grpc::ClientContext ctx;
        connection->prepare(ctx);
        vqscope::rpc::ReadWaveformSharedRequest rq;
        rq.set_handle(handle);
        rq.set_channel(8);
        rq.set_type(4);
        rq.set_capacity(kPoints);
        rq.set_with_times(true);
        rq.set_file_id(file_id_);
        vqscope::rpc::ReadWaveformSharedResponse rs;
        if (!session->ReadWaveformShared(&ctx, rq, &rs).ok() || rs.status() < 0 || rs.points() != kPoints) return false;
        if (!rs.ticket().empty()) {
            if (map_) munmap(map_, mapped_);
            map_ = nullptr;
            const int fd = fetch(rs.descriptor_socket(), rs.ticket());
            if (fd < 0) return false;
            void *map = mmap(nullptr, rs.size(), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
            close(fd);
            if (map == MAP_FAILED) return false;
            map_ = map;
            mapped_ = rs.size();
            file_id_ = rs.file_id();
        }
        if (rs.size() > mapped_) return false;
        if (copy) {
            const auto *bytes = static_cast<const char *>(map_);
            std::memcpy(volts.data(), bytes, kPoints * sizeof(double));
            std::memcpy(times.data(), bytes + rs.times_offset(), kPoints * sizeof(double));
        }
        return true;
    }
    const double *mapped_volts() const { return static_cast<const double *>(map_); }

    std::unique_ptr<vqremote::Connection> connection;

private:
    static int fetch(const std::string &path, const std::string &ticket) {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const std::string line = ticket + "\n";
        int fd = -1;
        if (s >= 0 && connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            write(s, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            char byte = 0;
            iovec data{&byte, 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
            msghdr message{};
            message.msg_iov = &data;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            if (recvmsg(s, &message, MSG_CMSG_CLOEXEC) == 1 && byte == 1)
                for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
        }
        if (s >= 0) close(s);
        return fd;
    }
    std::unique_ptr<vqscope::rpc::Core::Stub> core;
    std::unique_ptr<vqscope::rpc::Setup::Stub> setup;
    std::unique_ptr<vqscope::rpc::Waveform::Stub> waveform;
    std::unique_ptr<vqscope::rpc::Session::Stub> session;
    void *map_ = nullptr;
    std::size_t mapped_ = 0;
    std::uint64_t file_id_ = 0;
};

void line(const char *what, double ratio, const char *goal, bool met) {
    std::printf("  %-58s %6.2fx  (goal: %s)%s\n", what, ratio, goal, met ? "" : "  NOT MET");
}

bool measure(const Servers &s) {
    Ours tcp, unix_socket;
    if (!tcp.open(s.tcp, s.token) || !unix_socket.open(s.unix_socket, s.unix_token)) return false;
    auto floor_tcp = vqbench::Floor::NewStub(grpc::CreateChannel(s.floor_tcp, grpc::InsecureChannelCredentials()));
    auto floor_unix = vqbench::Floor::NewStub(grpc::CreateChannel(s.floor_unix, grpc::InsecureChannelCredentials()));
    const int sim = tcp.initialize("SIM VQ7312 VXI"), sim_unix = unix_socket.initialize("SIM VQ7312 VXI");
    if (!sim || !sim_unix) return fail("cannot open the simulator on the servers");
    std::vector<double> wave(kPoints), volts(kPoints), times(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i) wave[i] = std::sin(i * 1e-3);
    if (!tcp.load(sim, wave) || !unix_socket.load(sim_unix, wave)) return fail("cannot load the record on the servers");
    int local = 0;
    vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &local);
    if (vqscopeM_load_waveform(local, 8, wave.data(), 1, kPoints, 1, 4, 1e-9, 0, 1, 0) < 0) return false;

    auto echo_rate = [&](vqbench::Floor::Stub &stub) {
        const auto t = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            grpc::ClientContext ctx;
            vqbench::Number rq, rs;
            rq.set_value(i);
            if (!stub.Echo(&ctx, rq, &rs).ok()) return 0.0;
        }
        return kCalls / seconds_since(t);
    };
    auto our_rate = [&](Ours &client, int handle) {
        const auto t = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            if (!client.query(handle)) return 0.0;
        return kCalls / seconds_since(t);
    };
    std::vector<double> call_tcp, call_unix, locked, unlocked;
    for (int round = 0; round < kRounds; ++round) {
        const double a = our_rate(tcp, sim), b = echo_rate(*floor_tcp);
        const double c = our_rate(unix_socket, sim_unix), d = echo_rate(*floor_unix);
        if (a == 0 || b == 0 || c == 0 || d == 0) return fail("simple calls failed");
        call_tcp.push_back(a / b);
        call_unix.push_back(c / d);
    }
    // One client holds the session lock of its instrument while another calls on its own: on
    // the stand-in server, whose two emulated cards are two instruments.
    if (!s.standin.empty()) {
        Ours holder, caller;
        if (!holder.open(s.standin, s.standin_token) || !caller.open(s.standin, s.standin_token)) return false;
        const int held = holder.initialize("PXI1::1::INSTR"), mine = caller.initialize("PXI2::2::INSTR");
        if (!held || !mine) return fail("cannot open the stand-in instruments");
        for (int round = 0; round < kRounds; ++round) {
            const double free_rate = our_rate(caller, mine);
            if (!holder.lock(held, true)) return fail("lock");
            const double locked_rate = our_rate(caller, mine);
            if (!holder.lock(held, false)) return fail("unlock");
            if (free_rate == 0 || locked_rate == 0) return fail("calls beside a lock failed");
            unlocked.push_back(free_rate);
            locked.push_back(locked_rate);
        }
    }

    std::vector<char> received(kRecordBytes);
    std::vector<double> read_ratio, bare_ratio, shared_ratio, mapped_ratio, in_process;
    double our_cpu = 0, floor_cpu = 0;
    const int bare = socket(AF_INET, SOCK_STREAM, 0);
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(std::stoi(s.bare.substr(s.bare.rfind(':') + 1))));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(bare, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return fail("bare socket");
    }
    for (int round = 0; round < kRounds; ++round) {
        auto t = Clock::now();
        uint32_t points = 0;
        const int local_status = vqscopeM_read_waveform_sized(local, 8, volts.data(), times.data(), 4, kPoints, &points);
        const double here = seconds_since(t);
        if (local_status < 0 || points != kPoints || volts != wave) return fail("in-process read failed");
        in_process.push_back(here);

        std::fill(volts.begin(), volts.end(), 0.0);
        double cpu = cpu_seconds(s.ours);
        t = Clock::now();
        if (!tcp.read(sim, volts, times)) return fail("remote read failed");
        const double ours = seconds_since(t);
        our_cpu += cpu_seconds(s.ours) - cpu;
        if (volts != wave) return fail("remote read returned other points");

        cpu = cpu_seconds(s.floor);
        t = Clock::now();
        {
            grpc::ClientContext ctx;
            vqbench::StreamRequest rq;
            rq.set_bytes(kRecordBytes);
            rq.set_chunk(kChunk);
            auto reader = floor_tcp->Stream(&ctx, rq);
            vqbench::Chunk chunk;
            std::size_t at = 0;
            while (reader->Read(&chunk) && at + chunk.data().size() <= received.size()) {
                std::memcpy(received.data() + at, chunk.data().data(), chunk.data().size());
                at += chunk.data().size();
            }
            if (!reader->Finish().ok() || at != kRecordBytes) return fail("floor stream failed");
        }
        const double floor = seconds_since(t);
        floor_cpu += cpu_seconds(s.floor) - cpu;

        t = Clock::now();
        if (write(bare, "g", 1) != 1) return fail("bare socket");
        for (std::size_t at = 0; at < received.size();) {
            const ssize_t n = read(bare, received.data() + at, received.size() - at);
            if (n <= 0) return fail("bare socket");
            at += static_cast<std::size_t>(n);
        }
        const double raw = seconds_since(t);

        std::fill(volts.begin(), volts.end(), 0.0);
        t = Clock::now();
        if (!unix_socket.read_shared(sim_unix, volts, times, true)) return fail("shared-memory read failed");
        const double shared = seconds_since(t);
        if (volts != wave) return fail("shared-memory read returned other points");
        t = Clock::now();
        if (!unix_socket.read_shared(sim_unix, volts, times, false)) return fail("shared-memory read failed");
        const double mapped = seconds_since(t);
        if (!std::equal(wave.begin(), wave.end(), unix_socket.mapped_volts())) return fail("mapped read differs");
        mapped_ratio.push_back(mapped / here);

        read_ratio.push_back(ours / floor);
        bare_ratio.push_back(ours / raw);
        shared_ratio.push_back(shared / here);
    }
    close(bare);
    vqscopeM_close(local);

    std::printf("simple query, %d calls a round, medians of %d interleaved rounds of ratios:\n", kCalls, kRounds);
    line("C++ client / minimal gRPC echo, TCP", median(call_tcp), "at least 0.95x", median(call_tcp) >= 0.95);
    line("C++ client / minimal gRPC echo, unix socket", median(call_unix), "at least 0.95x", median(call_unix) >= 0.95);
    if (!locked.empty()) {
        const double r = median(unlocked) / median(locked);
        line("call time while another client holds a lock / without", r, "at most 1x (within noise)", r <= 1.05);
    }
    std::printf("8M-point read with times (%.0f MiB), in-process %.1f ms; medians of %d rounds of ratios:\n",
                kRecordBytes / 1048576.0, median(in_process) * 1e3, kRounds);
    line("through vqscope-server / minimal gRPC stream, TCP", median(read_ratio), "at most 1.2x",
         median(read_ratio) <= 1.2);
    line("through vqscope-server / bare TCP transfer", median(bare_ratio), "at most 2x", median(bare_ratio) <= 2);
    line("shared memory (unix socket), copied out / in-process read", median(shared_ratio), "at most 3x",
         median(shared_ratio) <= 3);
    line("shared memory, read where it is mapped / in-process read", median(mapped_ratio), "at most 3x",
         median(mapped_ratio) <= 3);
    const double cpu_ratio = floor_cpu > 0 ? our_cpu / floor_cpu : 0;
    std::printf("  server CPU per read: vqscope-server %.1f ms, minimal stream server %.1f ms\n",
                our_cpu / kRounds * 1e3, floor_cpu / kRounds * 1e3);
    line("server CPU per read / minimal stream server's", cpu_ratio, "at most 1.5x", cpu_ratio <= 1.5);
    return true;
}

// Starts the servers (pinned to @p server_cpu when not -1), measures in a child process of its
// own (pinned to @p client_cpu), stops them.
bool run(const std::string &program, const std::string &standin, const std::string &self, int server_cpu,
         int client_cpu) {
    char dir_template[] = "/tmp/vqscope-bench-XXXXXX";
    const char *dir = mkdtemp(dir_template);
    if (!dir) return false;
    const std::string socket_path = std::string(dir) + "/server.sock", floor_path = std::string(dir) + "/floor.sock";
    std::vector<Child> children{spawn({program, "--listen", "127.0.0.1:0"}, server_cpu),
                                spawn({program, "--listen", "unix:" + socket_path}, server_cpu),
                                spawn({self, "--serve-floor", floor_path}, server_cpu),
                                spawn({self, "--serve-bare"}, server_cpu)};
    if (!standin.empty())
        children.push_back(spawn({standin, "--standin", "PXI1::1::INSTR", "--standin", "PXI2::2::INSTR"}, server_cpu));
    Servers s;
    s.tcp = word(children[0].first_line, 3);
    s.token = word(children[0].first_line, 5);
    s.ours = children[0].pid;
    s.unix_socket = word(children[1].first_line, 3);
    s.unix_token = word(children[1].first_line, 5);
    s.floor = children[2].pid;
    s.floor_tcp = word(children[2].first_line, 3);
    s.floor_unix = "unix:" + floor_path;
    s.bare = word(children[3].first_line, 3);
    if (children.size() > 4) {
        s.standin = word(children[4].first_line, 3);
        s.standin_token = word(children[4].first_line, 5);
    }
    bool ok = !s.tcp.empty() && !s.unix_socket.empty() && !s.floor_tcp.empty() && !s.bare.empty();
    if (ok) {
        const pid_t client = fork();
        if (client == 0) {
            pin(0, client_cpu);
            const bool measured = measure(s);
            std::fflush(stdout);
            _exit(measured ? 0 : 1);
        }
        int status = 0;
        waitpid(client, &status, 0);
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (WIFSIGNALED(status)) std::fprintf(stderr, "vqscope-bench-remote: the client ended by signal %d\n", WTERMSIG(status));
    }
    for (Child &c : children) stop(c);
    unlink(socket_path.c_str());
    unlink(floor_path.c_str());
    rmdir(dir);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::string(argv[1]) == "--serve-floor") return serve_floor(argc > 2 ? argv[2] : "");
    if (argc > 1 && std::string(argv[1]) == "--serve-bare") return serve_bare();
    if (argc < 2) {
        std::fprintf(stderr, "usage: vqscope-bench-remote PATH/vqscope-server [PATH/vqscope-test-server]\n");
        return 2;
    }
    const std::string standin = argc > 2 && access(argv[2], X_OK) == 0 ? argv[2] : "";
    if (standin.empty()) std::printf("(no stand-in server: the session-lock figure is left out)\n");
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    std::printf("unpinned:\n");
    std::fflush(stdout);
    bool ok = run(argv[1], standin, self, -1, -1);
    if (cpus.size() >= 2) {
        std::printf("servers on CPU %d, client on CPU %d:\n", cpus[0], cpus[1]);
        std::fflush(stdout);
        ok = run(argv[1], standin, self, cpus[0], cpus[1]) && ok;
    }
    return ok ? 0 : 1;
}

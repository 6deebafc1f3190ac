/*
 * Turns the command line into a Config, starts a gRPC server from it and keeps the calling thread
 * waiting until SIGTERM or SIGINT asks for a stop. Control runs straight down: options are parsed
 * first, then the TLS files, the listening address and the token are checked, and only then are
 * the signals blocked and the server started. The helpers ahead of run_command report failure by
 * returning false and leave the message and exit status to it.
 */
#include "command.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "log.hpp"
#include "server.hpp"

namespace vqserver {

namespace {

// The defaults quoted here are literal text, so a changed default has to be edited here as well.
constexpr const char *kUsage =
    "usage: vqscope-server [--listen ADDR:PORT] [--token-file FILE] [--tls-cert FILE --tls-key FILE]\n"
    "                      [--plaintext-beyond-loopback] [--drain-seconds N] [--memory-budget MIB]\n"
    "                      [--stall-seconds N] [--max-record-points N]\n"
    "Serves the vqscope driver over gRPC on 127.0.0.1 (port 0: any free port). Every call needs\n"
    "the access token: a new one is made at start and printed on the first line of standard\n"
    "output, unless --token-file names a file holding it. An address beyond this host needs TLS\n"
    "(or --plaintext-beyond-loopback, which sends the token in the clear). Records in flight share\n"
    "--memory-budget MiB (default a quarter of memory); a stream its client stops reading for\n"
    "--stall-seconds (default 30) is cancelled; loads and uploads are at most --max-record-points\n"
    "(default 67108864).\n";

// A whole number from @p lo to @p hi, all of @p text.
bool whole(const std::string &text, long lo, long hi, long &out) {
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The empty test is needed because strtol turns "" into 0 with end at the terminator, which
    // would pass whenever lo is 0. For "12x" end stops at the x and the text is refused. On
    // failure out keeps its old value.
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool read_file(const std::string &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Reads a secret from @p path; @p private_file says whether only its owner may read or write it
// (looked at on the file that was read, not on the name again).
bool read_secret(const std::string &path, std::string &out, bool &private_file) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 16);
    // Mode 0600 leaves no group or other bits, so it counts as private; 0640 leaves 040 and does
    // not. A file that failed the checks above is reported as not private too.
    private_file = ok && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    out.clear();
    char chunk[4096];
    // read may return fewer bytes than asked, so the loop goes on until it returns 0 at the end of
    // the file. After an error out may hold a partial secret, so callers must heed the result.
    for (ssize_t n; ok && (n = read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0) ok = false;
        else out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

}  // namespace

// Returns 0 after --help or a stop by signal, 1 when the server does not start, and 2 for bad
// options or unusable TLS or token files.
int run_command(int argc, char **argv, std::function<void(const std::string &, int)> on_open) {
    Config config;
    config.on_open = std::move(on_open);
    std::string token_file, cert_file, key_file;
    bool plaintext_anywhere = false;
    long drain_seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and advances i, so the loop does not read that value
        // as an option; false when the option comes last.
        auto value = [&](std::string &out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string number;
        bool ok = true;
        if (arg == "--listen") ok = value(config.listen);
        else if (arg == "--token-file") ok = value(token_file);
        else if (arg == "--tls-cert") ok = value(cert_file);
        else if (arg == "--tls-key") ok = value(key_file);
        else if (arg == "--plaintext-beyond-loopback") plaintext_anywhere = true;
        else if (arg == "--drain-seconds") ok = value(number) && whole(number, 0, 3600, drain_seconds);
        else if (arg == "--memory-budget") {
            long mib = 0;
            ok = value(number) && whole(number, 1, 1L << 30, mib);
            // MiB to bytes: 512 becomes 536870912. The upper limit of 2^30 MiB gives 2^50 bytes,
            // well inside 64 bits. After a bad number this stores 0, but the ok test below returns
            // before it is used.
            config.memory_budget = static_cast<std::uint64_t>(mib) << 20;
        } else if (arg == "--stall-seconds") {
            long seconds = 0;
            ok = value(number) && whole(number, 1, 86400, seconds);
            config.stall = std::chrono::seconds(seconds);
        } else if (arg == "--max-record-points") {
            long points = 0;
            ok = value(number) && whole(number, 1, 1L << 28, points);
            // The limit of 2^28 keeps this narrowing cast lossless.
            config.max_record_points = static_cast<std::uint32_t>(points);
        }
        else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else ok = false;
        if (!ok) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // True when exactly one of the two was given.
    if (cert_file.empty() != key_file.empty()) {
        std::fputs("vqscope-server: TLS needs both --tls-cert and --tls-key\n", stderr);
        return 2;
    }
    if (!cert_file.empty() && (!read_file(cert_file, config.tls_certificate) || !read_file(key_file, config.tls_key))) {
        std::fputs("vqscope-server: cannot read the TLS certificate or key\n", stderr);
        return 2;
    }
    if (cert_file.empty() && !plaintext_anywhere && !loopback_address(config.listen)) {
        std::fputs("vqscope-server: an address beyond this host needs --tls-cert and --tls-key "
                   "(or --plaintext-beyond-loopback)\n", stderr);
        return 2;
    }
    if (!token_file.empty()) {
        bool private_file = false;
        if (!read_secret(token_file, config.token, private_file)) {
            std::fputs("vqscope-server: cannot read the token file\n", stderr);
            return 2;
        }
        // A token others can read is no secret: refused rather than served with.
        if (!private_file) {
            std::fprintf(stderr, "vqscope-server: the token file %s is readable by group or others: chmod 600 %s\n",
                         token_file.c_str(), token_file.c_str());
            return 2;
        }
        while (!config.token.empty() && std::strchr(" \t\r\n", config.token.back())) config.token.pop_back();
        // Measured after trimming: 15 characters and a newline are refused, 16 and a newline pass.
        if (config.token.size() < 16) {
            std::fputs("vqscope-server: the token file must hold at least 16 characters\n", stderr);
            return 2;
        }
    } else {
        config.token = generate_token();
    }

    // The signals are taken by this thread alone (sigwait), so block them before gRPC starts its
    // threads, which inherit the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::string error;
    auto server = Server::start(config, error);
    if (!server) {
        std::fprintf(stderr, "vqscope-server: %s\n", error.c_str());
        return 1;
    }
    const std::string bound = config.listen.rfind("unix:", 0) == 0
                                  ? config.listen
                                  : config.listen.substr(0, config.listen.rfind(':') + 1) + std::to_string(server->port());
    // The token goes to standard output only, once, for the person or program that started the
    // server; the log never shows it.
    if (token_file.empty())
        std::printf("vqscope-server listening on %s token %s\n", bound.c_str(), config.token.c_str());
    else
        std::printf("vqscope-server listening on %s token from %s\n", bound.c_str(), token_file.c_str());
    // Standard output to a pipe is fully buffered, and this thread is about to block; without the
    // flush a parent process would wait for the line with the address.
    std::fflush(stdout);
    log_line("listening on %s%s", bound.c_str(), cert_file.empty() ? "" : " with TLS");

    int signal = 0;
    // A signal that arrived since the mask was set is still pending and is taken here at once.
    sigwait(&stop, &signal);
    log_line("%s received", signal == SIGTERM ? "SIGTERM" : "SIGINT");
    // Runs as ordinary code rather than in a signal handler, so it is free to lock and allocate.
    server->shutdown(std::chrono::seconds(drain_seconds));
    return 0;
}

}  // namespace vqserver

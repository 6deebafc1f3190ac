/*
 * Passes memory files to processes on the same host and keeps one reusable file per session.
 * offer() parks a descriptor under a random ticket; a background thread accepts one connection at
 * a time, reads a ticket, takes its entry out of the map and sends the descriptor along with a
 * one-byte answer. That map is shared between the thread and the callers of offer(), expire() and
 * waiting(), so lock_ guards it, and whoever erases an entry must close its descriptor.
 * SharedFiles works apart from this and hands out shared pointers, so a file removed from its map
 * lives on while a read uses it.
 */
#include "handoff.hpp"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "log.hpp"

namespace vqserver {

namespace {

constexpr std::size_t kTicketDigits = 32;

std::string new_ticket() {
    std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // One draw of the device gives eight digits, lowest four bits first, so four draws fill the
    // 32.
    while (out.size() < kTicketDigits)
        for (unsigned v = device(), k = 0; k < 8; ++k, v >>= 4) out.push_back(digits[v & 15]);
    return out;
}

}  // namespace

Handoff::Handoff(const std::string &path, std::chrono::milliseconds ticket_life, std::string &error)
    : path_(path), life_(ticket_life) {
    sockaddr_un address{};
    // The path and its terminating zero must both fit in sun_path: with the 108 bytes of Linux,
    // 107 characters pass and 108 are refused.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "descriptor socket path too long: " + path;
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    struct stat st {};
    // lstat does not follow a symbolic link, so a link or a regular file at this path stays, and
    // bind then fails on it.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return;
    }
    // Set before the thread starts, because serve() reads it. On the failed paths above it stays
    // -1, which tells the destructor there is no thread to join.
    listener_ = fd;
    thread_ = std::thread([this] { serve(); });
}

Handoff::~Handoff() {
    if (listener_ >= 0) {
        shutdown(listener_, SHUT_RDWR);  // wakes the accept
        // The join comes before the close, so accept4 cannot run on a descriptor number that is
        // already closed and perhaps reused.
        thread_.join();
        close(listener_);
        unlink(path_.c_str());
    }
    for (auto &[ticket, offer] : offers_) close(offer.fd);
}

std::string Handoff::offer(int fd, Reservation reservation) {
    std::lock_guard<std::mutex> hold(lock_);
    std::string ticket;
    do ticket = new_ticket();
    while (offers_.count(ticket));
    offers_.emplace(ticket, Offer{fd, std::move(reservation), std::chrono::steady_clock::now() + life_});
    return ticket;
}

int Handoff::take(const std::string &ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = offers_.find(ticket);
    if (it == offers_.end()) return -1;
    const int fd = it->second.fd;
    offers_.erase(it);  // its reservation goes: the file is the client's now
    return fd;
}

void Handoff::expire(std::chrono::steady_clock::time_point now) {
    // Descriptors are collected under the lock and closed after it, so offer() and take() do not
    // wait for the closes.
    std::vector<int> gone;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = offers_.begin(); it != offers_.end();) {
            if (it->second.expires <= now) {
                gone.push_back(it->second.fd);
                it = offers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int fd : gone) close(fd);
}

std::size_t Handoff::waiting() const {
    std::lock_guard<std::mutex> hold(lock_);
    return offers_.size();
}

void Handoff::serve() {
    for (;;) {
        const int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // shut down
        }
        answer(peer);
        close(peer);
    }
}

void Handoff::answer(int peer) {
    // One ticket line; a client that sends nothing holds this thread a second at most.
    timeval limit{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    char line[kTicketDigits + 1];
    std::size_t have = 0;
    // A stream may deliver the 33 bytes in pieces, say 20 and then 13. A timeout, an error or an
    // early end returns without an answer and leaves the tickets untouched.
    while (have < sizeof line) {
        const ssize_t n = recv(peer, line + have, sizeof line - have, 0);
        if (n <= 0) return;
        have += static_cast<std::size_t>(n);
    }
    if (line[kTicketDigits] != '\n') return;
    // The ticket is used up before the send, so this function owns fd from here on, and a failed
    // send cannot be repeated with the same ticket.
    const int fd = take(std::string(line, kTicketDigits));
    // One byte: 1 with the file attached, 0 for a ticket that is unknown, used or expired.
    char byte = fd >= 0 ? 1 : 0;
    iovec data{&byte, 1};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    if (sendmsg(peer, &message, MSG_NOSIGNAL) != 1 && fd >= 0) log_line("a shared record could not be handed over");
    // A successful sendmsg gave the peer its own reference to the file, so this close does not
    // take it away.
    if (fd >= 0) close(fd);
}

// Also runs for a file that take() gave up halfway, where map is still null and fd may be -1.
SharedFiles::File::~File() {
    if (map) munmap(map, std::max<std::size_t>(bytes, 1));
    if (fd >= 0) close(fd);
}

std::shared_ptr<SharedFiles::File> SharedFiles::take(int session, std::size_t bytes, std::uint64_t known,
                                                     bool &fresh) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = files_.find(session);
    // Ids start at 1, so a client that passes 0 matches no file. With file 3 of 4096 bytes kept,
    // known 3 and 1000 bytes reuse it; 5000 bytes need a new one.
    if (it != files_.end() && known == it->second->id && it->second->bytes >= bytes) {
        fresh = false;
        it->second->used = std::chrono::steady_clock::now();
        return it->second;
    }
    if (it != files_.end()) files_.erase(it);  // the client's mapping keeps its pages alive for it
    fresh = true;
    const std::size_t size = std::max<std::size_t>(bytes, 1);
    if (!budget_.take(size)) return nullptr;
    auto file = std::make_shared<File>();
    file->reservation = Reservation(&budget_, size);
    file->fd = memfd_create("vqscope-record", MFD_CLOEXEC);
    if (file->fd < 0 || ftruncate(file->fd, static_cast<off_t>(size)) != 0) return nullptr;
    void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd, 0);
    if (map == MAP_FAILED) return nullptr;
    file->map = map;
    file->bytes = size;
    file->id = next_id_++;
    file->used = std::chrono::steady_clock::now();
    files_[session] = file;
    return file;
}

void SharedFiles::drop(int session) {
    // Declared before the lock guard and so destroyed after it: an unmap here happens with the
    // lock released.
    std::shared_ptr<File> gone;
    std::lock_guard<std::mutex> hold(lock_);
    auto it = files_.find(session);
    if (it == files_.end()) return;
    gone = it->second;  // unmapped once no read holds it
    files_.erase(it);
}

void SharedFiles::trim(std::chrono::steady_clock::time_point now) {
    std::vector<std::shared_ptr<File>> gone;
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = files_.begin(); it != files_.end();) {
        if (now - it->second->used > idle_) {
            gone.push_back(it->second);
            it = files_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vqserver

// handoff.hpp - records handed to clients on this host as memory files (memfd): the server
// fills one, names it by a one-time ticket in the call's reply, and passes the file itself over
// a unix socket beside the server's (SCM_RIGHTS) to the client that shows the ticket. The
// client maps it: the record's bytes never travel through the gRPC stream.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "memory.hpp"

namespace vqserver {

class Handoff {
public:
    // Listens on @p path (removed first if it is a socket left by an earlier run); @p error says
    // why when it cannot.
    Handoff(const std::string &path, std::chrono::milliseconds ticket_life, std::string &error);
    ~Handoff();
    Handoff(const Handoff &) = delete;
    Handoff &operator=(const Handoff &) = delete;

    bool listening() const { return listener_ >= 0; }
    const std::string &path() const { return path_; }

    // Keeps @p fd (a memory file, owned from now on) with its share of the budget until a
    // client fetches it or its ticket expires; returns the ticket.
    std::string offer(int fd, Reservation reservation);
    // Closes the files whose tickets have expired.
    void expire(std::chrono::steady_clock::time_point now);
    std::size_t waiting() const;

private:
    struct Offer {
        int fd;
        Reservation reservation;
        std::chrono::steady_clock::time_point expires;
    };
    void serve();
    void answer(int peer);
    int take(const std::string &ticket);  // the file of @p ticket (its ticket gone), or -1

    std::string path_;
    const std::chrono::milliseconds life_;
    int listener_ = -1;
    mutable std::mutex lock_;
    std::map<std::string, Offer> offers_;
    std::thread thread_;
};

// The memory file each session's shared reads write into, kept between reads: once the client
// has mapped it, a read touches no fresh page on either side. It counts against the budget
// while it is kept; it goes when its session closes or has not used it for the idle time.
class SharedFiles {
public:
    struct File {
        int fd = -1;
        void *map = nullptr;
        std::size_t bytes = 0;
        std::uint64_t id = 0;
        Reservation reservation;
        std::chrono::steady_clock::time_point used;
        ~File();
    };

    SharedFiles(Budget &budget, std::chrono::milliseconds idle) : budget_(budget), idle_(idle) {}
    // Session @p session's file for @p bytes: the kept one when the client says it holds it
    // (@p known) and it is large enough, else a new one (@p fresh). Null when the budget has no
    // room or no file can be made.
    std::shared_ptr<File> take(int session, std::size_t bytes, std::uint64_t known, bool &fresh);
    void drop(int session);
    void trim(std::chrono::steady_clock::time_point now);

private:
    Budget &budget_;
    const std::chrono::milliseconds idle_;
    std::mutex lock_;
    std::map<int, std::shared_ptr<File>> files_;
    std::uint64_t next_id_ = 1;
};

}  // namespace vqserver

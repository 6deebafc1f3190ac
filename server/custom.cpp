// custom.cpp - the calls that cannot be generated: opening and closing sessions, the streamed
// record transfers, and the calls whose buffers are sized from the request or the instrument.
#include "custom.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host.hpp"
#include "log.hpp"

namespace vqserver {

namespace {

// 1 MiB of doubles per streamed message: a 64 KiB message costs about as much to send as a
// 1 MiB one, so fewer and larger ones stream faster, while no record sits in one message.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kChunkPoints = kChunkBytes / sizeof(double);
// The largest record the server allocates for one transfer (2 GiB of doubles); the memory
// budget usually refuses well before.
constexpr std::uint64_t kMaxPoints = std::uint64_t{1} << 28;
// The longest conversion in one reply: its volts fit within the 4 MiB any gRPC client takes by
// default.
constexpr std::uint32_t kMaxConvertPoints = 512000;
// The largest error queue the server reads out in one call.
constexpr int kMaxErrorCodes = 4096;
constexpr int kNoMemory = -903;
constexpr int kCapacity = -905;  // the sized reads: the record or queue is longer than the room

// Streamed doubles are bytes in the wire order of a packed repeated double.
static_assert(std::endian::native == std::endian::little, "streamed doubles are little-endian bytes");

// Bytes per point of a data type code; types above 4 are refused by hardware and read as
// 64-bit values by the simulator, so 8 bounds them.
std::size_t bytes_per_point(std::uint32_t type) {
    static constexpr std::size_t sizes[] = {1, 2, 4, 4, 8};
    return type < 5 ? sizes[type] : 8;
}

grpc::Status no_room(std::uint64_t bytes) {
    return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                        "the server's memory for records in flight is taken (" + std::to_string(bytes >> 20) +
                            " MiB asked): try again later");
}

grpc::Status gone() {
    return grpc::Status(grpc::StatusCode::CANCELLED, "client went away or stopped reading");
}

}  // namespace

grpc::Status serve_init(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::InitRequest *rq,
                        vqscope::rpc::InitResponse *rs) {
    if (rq->interface_type() > 0xffff) return invalid("interface_type");
    int status = -1, id = 0;
    uint32_t model = 0;
    grpc::Status s = host.open(ctx, rq->resource(), [&](int *driver) {
        return vqscopeM_init(rq->resource().c_str(), rq->id_query(), rq->reset(),
                             static_cast<uint16_t>(rq->interface_type()), &model, driver);
    }, status, id);
    rs->set_status(status);
    rs->set_model(model);
    rs->set_handle(id);
    return s;
}

grpc::Status serve_initialize(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::InitializeRequest *rq,
                              vqscope::rpc::InitializeResponse *rs) {
    int status = -1, id = 0;
    grpc::Status s = host.open(ctx, rq->resource(), [&](int *driver) {
        return vqscopeM_initialize(rq->resource().c_str(), rq->id_query(), rq->reset(), driver);
    }, status, id);
    rs->set_status(status);
    rs->set_handle(id);
    return s;
}

grpc::Status serve_close(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::CloseRequest *rq,
                         vqscope::rpc::CloseResponse *rs) {
    int status = 0;
    grpc::Status s = host.close(ctx, rq->handle(), status);
    rs->set_status(status);
    return s;
}

grpc::Status serve_errors(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::ErrorsRequest *rq,
                          vqscope::rpc::ErrorsResponse *rs) {
    // As vqscopeM_errors, but the code array is never written past what was allocated for the
    // count the instrument reported.
    return host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        int count = 0;
        int status = vqscopeM_error_count(handle, &count);
        rs->set_count(count);
        if (status >= 0 && count > kMaxErrorCodes) status = kNoMemory;
        for (int i = 0; status >= 0 && i < count; ++i) {
            int code = 0;
            const int next = vqscopeM_error_next(handle, &code);
            if (next < 0) {
                status = next;
                break;
            }
            status = next;
            rs->add_codes(code);
        }
        rs->set_status(status);
        return grpc::Status::OK;
    });
}

grpc::Status serve_errors_sized(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::ErrorsSizedRequest *rq,
                                vqscope::rpc::ErrorsSizedResponse *rs) {
    // Negative capacities go to the driver, which refuses them; past the cap the server would
    // allocate for a queue no instrument holds.
    if (rq->capacity() > kMaxErrorCodes) return invalid("capacity");
    return host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        std::vector<int> codes(static_cast<std::size_t>(std::max(rq->capacity(), 0)));
        int count = 0;
        const int status = vqscopeM_errors_sized(handle, rq->capacity(), &count, codes.empty() ? nullptr : codes.data());
        rs->set_status(status);
        rs->set_count(count);
        // The codes read are written also when a later one fails (they have left the queue).
        if (status != kCapacity && status != -220)
            for (int i = 0; i < std::min(count, rq->capacity()); ++i) rs->add_codes(codes[static_cast<std::size_t>(i)]);
        return grpc::Status::OK;
    });
}

namespace {

// Reads a record into @p volts and @p times (when wanted) with the sized read into buffers of
// the pool, sized by the record that exists and at most @p capacity points: nothing is written
// past them should the record grow between the preamble and the read; they then grow to the
// length reported (up to the capacity) and the read is tried again, a few times. A record
// longer than @p capacity is reported with -905 and its length, as by the C call.
grpc::Status read_record(Host &host, int handle, int channel, std::uint32_t type, bool with_times,
                         std::uint64_t capacity, int &status, std::uint32_t &points, Buffer &volts, Buffer &times) {
    int kind = 0, attribute = 0;
    double xi = 0, xo = 0, yi = 0, yo = 0;
    status = vqscopeM_read_waveform_preamble(handle, channel, &kind, &points, &attribute, &xi, &xo, &yi, &yo);
    for (int attempt = 0; status >= 0 && attempt < 3; ++attempt) {
        const std::uint32_t room = static_cast<std::uint32_t>(std::min<std::uint64_t>(points, capacity));
        if (room > kMaxPoints) return no_room(std::uint64_t{room} * sizeof(double));
        const std::size_t bytes = std::size_t{room} * sizeof(double);
        // The pool's buffers are reused dirty: the sized read overwrites every point it
        // reports, and only those are streamed.
        if (!volts || volts.size() < bytes) volts = host.buffers().take(bytes, false);
        if (with_times && (!times || times.size() < bytes)) times = host.buffers().take(bytes, false);
        if (!volts || (with_times && !times)) {
            volts.reset();
            times.reset();
            return no_room(bytes * (with_times ? 2 : 1));
        }
        status = vqscopeM_read_waveform_sized(handle, channel, volts.doubles(), with_times ? times.doubles() : nullptr,
                                              type, room, &points);
        if (status != kCapacity || points > capacity) break;
    }
    return grpc::Status::OK;
}

// Streams @p points of a record read as above: the first message carries the status and the
// point count, every message up to kChunkBytes of volts and as many of times. A client that
// stops reading is cancelled by the watchdog after the stall time.
template <class Response>
grpc::Status stream_record(Host &host, grpc::ServerContext *ctx, const Buffer &volts, const Buffer &times,
                           std::size_t points, Response &chunk, grpc::ServerWriter<Response> *out) {
    Watchdog::Watch watch(host.watchdog(), ctx);
    const char *v = reinterpret_cast<const char *>(volts.doubles());
    const char *t = reinterpret_cast<const char *>(times.doubles());
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kChunkPoints, points - at);
        if (n) {
            chunk.set_volts(v + at * sizeof(double), n * sizeof(double));
            if (t) chunk.set_times(t + at * sizeof(double), n * sizeof(double));
        }
        at += n;
        if (!out->Write(chunk)) return gone();
        watch.progress();
        chunk.Clear();
    } while (at < points);
    return grpc::Status::OK;
}

// A stream that ended early gives its buffers back before it says so.
grpc::Status ended(int id, grpc::Status status, Buffer &volts, Buffer &times) {
    if (status.ok()) return status;
    volts.reset();
    times.reset();
    log_line("read on session %d ended early (%s): its buffers are back in the pool", id, status.error_message().c_str());
    return status;
}

}  // namespace

grpc::Status serve_read_waveform(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::ReadWaveformRequest *rq,
                                 grpc::ServerWriter<vqscope::rpc::ReadWaveformResponse> *out) {
    Buffer volts, times;
    vqscope::rpc::ReadWaveformResponse first;
    // The record is read under the instrument's gate and streamed after it, so a slow client
    // holds up nobody else on the instrument.
    grpc::Status s = host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        std::uint32_t points = 0;
        int status = 0;
        grpc::Status read = read_record(host, handle, rq->channel(), rq->type(), rq->with_times(), kMaxPoints, status,
                                        points, volts, times);
        first.set_status(status);
        first.set_points(status < 0 ? 0 : points);
        return read;
    });
    if (!s.ok()) return s;
    if (first.status() < 0) times.reset();
    return ended(rq->handle(), stream_record(host, ctx, volts, times, first.points(), first, out), volts, times);
}

grpc::Status serve_read_waveform_sized(Host &host, grpc::ServerContext *ctx,
                                       const vqscope::rpc::ReadWaveformSizedRequest *rq,
                                       grpc::ServerWriter<vqscope::rpc::ReadWaveformSizedResponse> *out) {
    if (rq->capacity() > kMaxPoints) return invalid("capacity");
    Buffer volts, times;
    vqscope::rpc::ReadWaveformSizedResponse first;
    std::size_t streamed = 0;
    grpc::Status s = host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        std::uint32_t points = 0;
        int status = 0;
        if (rq->capacity() == 0) {
            // Capacity 0 asks for the length alone, with no arrays.
            status = vqscopeM_read_waveform_sized(handle, rq->channel(), nullptr, nullptr, rq->type(), 0, &points);
        } else {
            // The buffers are sized by the record, not by the capacity asked for.
            grpc::Status read = read_record(host, handle, rq->channel(), rq->type(), rq->with_times(), rq->capacity(),
                                            status, points, volts, times);
            if (!read.ok()) return read;
        }
        first.set_status(status);
        first.set_points(points);
        if (status >= 0) streamed = std::min<std::size_t>(points, rq->capacity());
        return grpc::Status::OK;
    });
    if (!s.ok()) return s;
    if (!rq->with_times()) times.reset();
    return ended(rq->handle(), stream_record(host, ctx, volts, times, streamed, first, out), volts, times);
}

grpc::Status serve_download_record(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::DownloadRecordRequest *rq,
                                   grpc::ServerWriter<vqscope::rpc::DownloadRecordResponse> *out) {
    Buffer raw;
    std::size_t bytes = 0;
    vqscope::rpc::DownloadRecordResponse first;
    grpc::Status s = host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        // Sized by the record that exists, not by the count asked for: past its end a
        // download holds nothing but zeros, which the reply leaves out (points says how many
        // samples it carries).
        int kind = 0, attribute = 0;
        std::uint32_t points = 0;
        double xi = 0, xo = 0, yi = 0, yo = 0;
        const int pre = vqscopeM_read_waveform_preamble(handle, rq->channel(), &kind, &points, &attribute, &xi, &xo,
                                                        &yi, &yo);
        if (pre < 0) {
            first.set_status(pre);
            return grpc::Status::OK;
        }
        const std::uint32_t count = std::min(rq->count(), points);
        if (count > kMaxPoints) return no_room(std::uint64_t{count} * bytes_per_point(rq->type()));
        bytes = std::size_t{count} * bytes_per_point(rq->type());
        // Zeroed: a transfer that fails part way leaves the rest of the buffer as it was, and
        // the whole buffer is streamed.
        if (count) {
            raw = host.buffers().take(bytes, true);
            if (!raw) return no_room(bytes);
        }
        const int status = vqscopeM_download_record(handle, rq->channel(), count, rq->start(), rq->stop(),
                                                    count ? raw.bytes() : nullptr, rq->type());
        first.set_status(status);
        first.set_points(count);
        return grpc::Status::OK;
    });
    if (!s.ok()) return s;
    if (first.status() < 0 && first.points() == 0) bytes = 0;
    Watchdog::Watch watch(host.watchdog(), ctx);
    std::size_t at = 0;
    vqscope::rpc::DownloadRecordResponse chunk = std::move(first);
    do {
        const std::size_t n = std::min(kChunkBytes, bytes - at);
        if (n) chunk.set_buffer(raw.bytes() + at, n);
        at += n;
        if (!out->Write(chunk)) return gone();
        watch.progress();
        chunk.Clear();
    } while (at < bytes);
    return grpc::Status::OK;
}

namespace {

// Reads a client stream whose first message names the call (with the record's point count)
// and whose messages each carry a piece of the record, into a buffer of the announced size
// taken from the budget before anything else is read. @p piece gives a message's bytes.
template <class Request, class Piece>
grpc::Status read_stream(Host &host, grpc::ServerReader<Request> *in, Request &head, bool doubles, Piece &&piece,
                         Buffer &out, std::size_t &size) {
    if (!in->Read(&head)) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "empty stream");
    if (head.count() > host.options().max_record_points)
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                            "count: longer than the longest record the server takes (" +
                                std::to_string(host.options().max_record_points) + " points)");
    // Loads carry volts as doubles whatever the type they are stored as; uploads raw samples.
    size = std::size_t{head.count()} * (doubles ? sizeof(double) : bytes_per_point(head.type()));
    out = host.buffers().take(size, false);
    if (!out) return no_room(size);
    std::size_t at = 0;
    auto take = [&](const Request &m) {
        const std::string &bytes = piece(m);
        if (bytes.size() > size - at) return false;  // more than the count announced
        if (!bytes.empty()) std::memcpy(out.bytes() + at, bytes.data(), bytes.size());
        at += bytes.size();
        return true;
    };
    if (!take(head)) return invalid("count");
    Request next;
    while (in->Read(&next))
        if (!take(next)) return invalid("count");
    // The count names how many points the stream carries; fewer would leave the driver
    // reading what the buffer held before.
    if (at != size) return invalid("count");
    return grpc::Status::OK;
}

}  // namespace

grpc::Status serve_load_waveform(Host &host, grpc::ServerContext *ctx,
                                 grpc::ServerReader<vqscope::rpc::LoadWaveformRequest> *in,
                                 vqscope::rpc::LoadWaveformResponse *rs) {
    // Nothing is buffered for a caller without the token.
    if (grpc::Status s = host.authorize(ctx); !s.ok()) return s;
    vqscope::rpc::LoadWaveformRequest head;
    Buffer volts;  // aligned for the driver's doubles
    std::size_t size = 0;
    grpc::Status s = read_stream(host, in, head, true, [](const vqscope::rpc::LoadWaveformRequest &m) -> const std::string & { return m.volts(); },
                                 volts, size);
    if (!s.ok()) return s;
    return host.with_session(ctx, head.handle(), [&](int handle) -> grpc::Status {
        rs->set_status(vqscopeM_load_waveform(handle, head.channel(), volts.doubles(), head.kind(), head.count(),
                                              head.attribute(), head.type(), head.x_increment(), head.x_origin(),
                                              head.y_increment(), head.y_origin()));
        return grpc::Status::OK;
    });
}

grpc::Status serve_upload_record(Host &host, grpc::ServerContext *ctx,
                                 grpc::ServerReader<vqscope::rpc::UploadRecordRequest> *in,
                                 vqscope::rpc::UploadRecordResponse *rs) {
    if (grpc::Status s = host.authorize(ctx); !s.ok()) return s;
    vqscope::rpc::UploadRecordRequest head;
    Buffer raw;
    std::size_t size = 0;
    grpc::Status s = read_stream(host, in, head, false, [](const vqscope::rpc::UploadRecordRequest &m) -> const std::string & {
        return m.raw();
    }, raw, size);
    if (!s.ok()) return s;
    return host.with_session(ctx, head.handle(), [&](int handle) -> grpc::Status {
        rs->set_status(vqscopeM_upload_record(handle, head.channel(), raw.bytes(), head.kind(), head.count(),
                                              head.attribute(), head.type(), head.x_increment(), head.x_origin(),
                                              head.y_increment(), head.y_origin()));
        return grpc::Status::OK;
    });
}

grpc::Status serve_convert_code_to_volt(Host &host, grpc::ServerContext *ctx,
                                        const vqscope::rpc::ConvertCodeToVoltRequest *rq,
                                        vqscope::rpc::ConvertCodeToVoltResponse *rs) {
    // One reply holds the volts: a longer conversion would make a reply clients refuse.
    if (rq->points() > kMaxConvertPoints)
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                            "points: at most " + std::to_string(kMaxConvertPoints) +
                                " in one conversion (convert a longer record in pieces)");
    // The raw record must hold the points asked for: the conversion reads that many (a type
    // above 4, which the simulator takes as 64-bit values, counts 8 bytes a point).
    if (std::uint64_t{rq->points()} * bytes_per_point(rq->type()) > rq->raw().size()) return invalid("points");
    return host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        std::vector<double> volts(rq->points());
        rs->set_status(vqscopeM_convert_code_to_volt(handle, rq->channel(), rq->raw().data(), rq->type(), rq->kind(),
                                                     rq->attribute(), rq->points(), rq->y_increment(), rq->y_origin(),
                                                     rq->x_increment(), rq->x_origin(),
                                                     volts.empty() ? nullptr : volts.data()));
        if (rs->status() >= 0) rs->mutable_volts()->Add(volts.begin(), volts.end());
        return grpc::Status::OK;
    });
}

grpc::Status serve_lock_session(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::LockSessionRequest *rq,
                                vqscope::rpc::LockSessionResponse *rs) {
    int status = 0, flag = 0;
    grpc::Status s = host.session_lock(ctx, rq->handle(), true, rq->caller_has_lock(), status, flag);
    rs->set_status(status);
    rs->set_caller_has_lock(flag);
    return s;
}

grpc::Status serve_unlock_session(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::UnlockSessionRequest *rq,
                                  vqscope::rpc::UnlockSessionResponse *rs) {
    int status = 0, flag = 0;
    grpc::Status s = host.session_lock(ctx, rq->handle(), false, rq->caller_has_lock(), status, flag);
    rs->set_status(status);
    rs->set_caller_has_lock(flag);
    return s;
}

grpc::Status serve_read_waveform_shared(Host &host, grpc::ServerContext *ctx,
                                        const vqscope::rpc::ReadWaveformSharedRequest *rq,
                                        vqscope::rpc::ReadWaveformSharedResponse *rs) {
    Handoff *handoff = host.handoff();
    if (!handoff)
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                            "records through shared memory need the server's unix socket (--listen unix:PATH)");
    if (rq->capacity() > kMaxPoints) return invalid("capacity");
    return host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        int kind = 0, attribute = 0;
        std::uint32_t points = 0;
        double xi = 0, xo = 0, yi = 0, yo = 0;
        int status = vqscopeM_read_waveform_preamble(handle, rq->channel(), &kind, &points, &attribute, &xi, &xo, &yi,
                                                     &yo);
        const std::size_t arrays = rq->with_times() ? 2 : 1;
        std::uint32_t room = 0;
        std::shared_ptr<SharedFiles::File> file;
        bool fresh = false;
        // As the sized read: the room is the record's length (at most the capacity), and grows
        // when the record grew before the read.
        for (int attempt = 0; status >= 0 && rq->capacity() && attempt < 3; ++attempt) {
            room = std::min(points, rq->capacity());
            const std::size_t bytes = std::size_t{room} * sizeof(double) * arrays;
            bool made = false;
            file = host.shared_files().take(rq->handle(), bytes, file ? file->id : rq->file_id(), made);
            fresh = fresh || made;
            if (!file) return no_room(bytes);
            double *volts = static_cast<double *>(file->map);
            status = vqscopeM_read_waveform_sized(handle, rq->channel(), volts, rq->with_times() ? volts + room : nullptr,
                                                  rq->type(), room, &points);
            if (status != kCapacity || points > rq->capacity()) break;
        }
        if (rq->capacity() == 0 && status >= 0)
            status = vqscopeM_read_waveform_sized(handle, rq->channel(), nullptr, nullptr, rq->type(), 0, &points);
        rs->set_status(status);
        rs->set_points(points);
        if (status < 0 || !file) return grpc::Status::OK;
        rs->set_times_offset(rq->with_times() ? std::uint64_t{room} * sizeof(double) : 0);
        rs->set_size(std::uint64_t{room} * sizeof(double) * arrays);
        rs->set_file_id(file->id);
        rs->set_descriptor_socket(handoff->path());
        if (fresh) {
            const int fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
            if (fd < 0) return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "no file descriptor left");
            rs->set_ticket(handoff->offer(fd, Reservation()));  // the budget counts the kept file
        }
        return grpc::Status::OK;
    });
}

}  // namespace vqserver

// custom.cpp - the calls that cannot be generated: opening and closing sessions, the streamed
// record transfers, and the calls whose buffers are sized from the request or the instrument.
#include "custom.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host.hpp"

namespace vqserver {

namespace {

// 1 MiB of doubles per streamed message: a 64 KiB message costs about as much to send as a
// 1 MiB one, so fewer and larger ones stream faster, while no record sits in one message.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kChunkPoints = kChunkBytes / sizeof(double);
// The largest record the server allocates for one transfer (2 GiB of doubles).
constexpr std::uint64_t kMaxPoints = std::uint64_t{1} << 28;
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

template <class T>
bool allocate(std::vector<T> &v, std::uint64_t n) {
    if (n > kMaxPoints * sizeof(double) / sizeof(T)) return false;
    try {
        v.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// A zeroed array of doubles for a record. calloc hands large blocks out as fresh zero pages,
// so no pass clears them before the driver writes them, and nothing of an earlier transfer
// can reach a client should the driver write fewer points than it reports.
struct Doubles {
    struct Free {
        void operator()(double *p) const { std::free(p); }
    };
    std::unique_ptr<double, Free> data;
    bool allocate(std::uint64_t n) {
        if (n > kMaxPoints) return false;
        data.reset(static_cast<double *>(std::calloc(n ? static_cast<std::size_t>(n) : 1, sizeof(double))));
        return data != nullptr;
    }
    double *get() const { return data.get(); }
    const char *bytes(std::size_t at) const { return reinterpret_cast<const char *>(data.get() + at); }
};

grpc::Status gone() { return grpc::Status(grpc::StatusCode::CANCELLED, "client went away"); }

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

// Reads a record into @p volts and @p times (when wanted) with the sized read, so nothing is
// written past the arrays should the record grow between the preamble and the read: the
// arrays then grow to the length reported and the read is tried again, a few times.
int read_record(int handle, int channel, std::uint32_t type, bool with_times, std::uint32_t &points,
                Doubles &volts, Doubles &times) {
    int kind = 0, attribute = 0;
    double xi = 0, xo = 0, yi = 0, yo = 0;
    int status = vqscopeM_read_waveform_preamble(handle, channel, &kind, &points, &attribute, &xi, &xo, &yi, &yo);
    for (int attempt = 0; status >= 0 && attempt < 3; ++attempt) {
        const std::uint32_t room = points;
        if (!volts.allocate(room) || (with_times && !times.allocate(room))) return kNoMemory;
        status = vqscopeM_read_waveform_sized(handle, channel, volts.get(), with_times ? times.get() : nullptr, type,
                                              room, &points);
        if (status != kCapacity) break;
    }
    return status;
}

// Streams a record read as above: the first message carries the status and the point count,
// every message up to kChunkBytes of volts and as many of times.
template <class Response>
grpc::Status stream_record(const Doubles &volts, const Doubles &times, std::size_t points, Response &chunk,
                           grpc::ServerWriter<Response> *out) {
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kChunkPoints, points - at);
        if (n) {
            chunk.set_volts(volts.bytes(at), n * sizeof(double));
            if (times.get()) chunk.set_times(times.bytes(at), n * sizeof(double));
        }
        at += n;
        if (!out->Write(chunk)) return gone();
        chunk.Clear();
    } while (at < points);
    return grpc::Status::OK;
}

}  // namespace

grpc::Status serve_read_waveform(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::ReadWaveformRequest *rq,
                                 grpc::ServerWriter<vqscope::rpc::ReadWaveformResponse> *out) {
    Doubles volts, times;
    vqscope::rpc::ReadWaveformResponse first;
    // The record is read under the instrument's lock and streamed after it, so a slow client
    // holds up nobody else on the instrument.
    grpc::Status s = host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        std::uint32_t points = 0;
        const int status = read_record(handle, rq->channel(), rq->type(), rq->with_times(), points, volts, times);
        first.set_status(status);
        first.set_points(status < 0 ? 0 : points);
        return grpc::Status::OK;
    });
    if (!s.ok()) return s;
    return stream_record(volts, times, first.points(), first, out);
}

grpc::Status serve_read_waveform_sized(Host &host, grpc::ServerContext *ctx,
                                       const vqscope::rpc::ReadWaveformSizedRequest *rq,
                                       grpc::ServerWriter<vqscope::rpc::ReadWaveformSizedResponse> *out) {
    if (rq->capacity() > kMaxPoints) return invalid("capacity");
    Doubles volts, times;
    vqscope::rpc::ReadWaveformSizedResponse first;
    std::size_t streamed = 0;
    grpc::Status s = host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        const std::uint32_t room = rq->capacity();
        // Capacity 0 asks for the length alone, with no arrays.
        if (room && (!volts.allocate(room) || (rq->with_times() && !times.allocate(room)))) {
            first.set_status(kNoMemory);
            return grpc::Status::OK;
        }
        std::uint32_t points = 0;
        const int status = vqscopeM_read_waveform_sized(handle, rq->channel(), volts.get(),
                                                        rq->with_times() ? times.get() : nullptr, rq->type(), room,
                                                        &points);
        first.set_status(status);
        first.set_points(points);
        if (status >= 0) streamed = std::min<std::size_t>(points, room);
        return grpc::Status::OK;
    });
    if (!s.ok()) return s;
    return stream_record(volts, times, streamed, first, out);
}

grpc::Status serve_download_record(Host &host, grpc::ServerContext *ctx, const vqscope::rpc::DownloadRecordRequest *rq,
                                   grpc::ServerWriter<vqscope::rpc::DownloadRecordResponse> *out) {
    std::vector<unsigned char> raw;
    vqscope::rpc::DownloadRecordResponse first;
    grpc::Status s = host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        const std::uint64_t bytes = std::uint64_t{rq->count()} * bytes_per_point(rq->type());
        if (rq->count() > kMaxPoints || !allocate(raw, bytes)) {
            first.set_status(kNoMemory);
            raw.clear();
            return grpc::Status::OK;
        }
        const int status = vqscopeM_download_record(handle, rq->channel(), rq->count(), rq->start(), rq->stop(),
                                                    raw.data(), rq->type());
        first.set_status(status);
        // The points read before a failure stay in the buffer, as in the C call.
        return grpc::Status::OK;
    });
    if (!s.ok()) return s;
    std::size_t at = 0;
    vqscope::rpc::DownloadRecordResponse chunk = std::move(first);
    do {
        const std::size_t n = std::min(kChunkBytes, raw.size() - at);
        chunk.set_buffer(raw.data() + at, n);
        at += n;
        if (!out->Write(chunk)) return gone();
        chunk.Clear();
    } while (at < raw.size());
    return grpc::Status::OK;
}

namespace {

// Reads a client stream whose first message names the call and whose messages each carry a
// piece of the record; @p take appends a message's piece and returns false when too large.
template <class Request, class Take>
grpc::Status read_stream(grpc::ServerReader<Request> *in, Request &head, Take &&take) {
    Request next;
    if (!in->Read(&head)) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "empty stream");
    if (!take(head)) return invalid("count");
    while (in->Read(&next))
        if (!take(next)) return invalid("count");
    return grpc::Status::OK;
}

}  // namespace

grpc::Status serve_load_waveform(Host &host, grpc::ServerContext *ctx,
                                 grpc::ServerReader<vqscope::rpc::LoadWaveformRequest> *in,
                                 vqscope::rpc::LoadWaveformResponse *rs) {
    // Nothing is buffered for a caller without the token.
    if (grpc::Status s = host.authorize(ctx); !s.ok()) return s;
    vqscope::rpc::LoadWaveformRequest head;
    std::string packed;
    grpc::Status s = read_stream(in, head, [&](const vqscope::rpc::LoadWaveformRequest &m) {
        if (packed.size() + m.volts().size() > kMaxPoints * sizeof(double)) return false;
        packed += m.volts();
        return true;
    });
    if (!s.ok()) return s;
    // The count names how many points the stream carries; a mismatch would make the driver read
    // past the end or leave points out.
    if (std::uint64_t{head.count()} * sizeof(double) != packed.size()) return invalid("count");
    std::vector<double> volts;
    if (!allocate(volts, head.count())) return invalid("count");
    if (!packed.empty()) std::memcpy(volts.data(), packed.data(), packed.size());  // aligned for the driver
    return host.with_session(ctx, head.handle(), [&](int handle) -> grpc::Status {
        rs->set_status(vqscopeM_load_waveform(handle, head.channel(), volts.data(), head.kind(), head.count(),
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
    std::string raw;
    grpc::Status s = read_stream(in, head, [&](const vqscope::rpc::UploadRecordRequest &m) {
        if (raw.size() + m.raw().size() > kMaxPoints * sizeof(double)) return false;
        raw += m.raw();
        return true;
    });
    if (!s.ok()) return s;
    if (std::uint64_t{head.count()} * bytes_per_point(head.type()) != raw.size()) return invalid("count");
    return host.with_session(ctx, head.handle(), [&](int handle) -> grpc::Status {
        rs->set_status(vqscopeM_upload_record(handle, head.channel(), raw.data(), head.kind(), head.count(),
                                              head.attribute(), head.type(), head.x_increment(), head.x_origin(),
                                              head.y_increment(), head.y_origin()));
        return grpc::Status::OK;
    });
}

grpc::Status serve_convert_code_to_volt(Host &host, grpc::ServerContext *ctx,
                                        const vqscope::rpc::ConvertCodeToVoltRequest *rq,
                                        vqscope::rpc::ConvertCodeToVoltResponse *rs) {
    // The raw record must hold the points asked for: the conversion reads that many.
    if (rq->type() <= 4 && std::uint64_t{rq->points()} * bytes_per_point(rq->type()) > rq->raw().size())
        return invalid("points");
    const std::uint32_t points = rq->type() <= 4 ? rq->points() : 0;  // above 4: refused untouched
    return host.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {
        std::vector<double> volts;
        if (!allocate(volts, points)) {
            rs->set_status(kNoMemory);
            return grpc::Status::OK;
        }
        rs->set_status(vqscopeM_convert_code_to_volt(handle, rq->channel(), rq->raw().data(), rq->type(), rq->kind(),
                                                     rq->attribute(), rq->type() <= 4 ? points : rq->points(),
                                                     rq->y_increment(), rq->y_origin(), rq->x_increment(),
                                                     rq->x_origin(), volts.empty() ? nullptr : volts.data()));
        if (rs->status() >= 0) rs->mutable_volts()->Add(volts.begin(), volts.end());
        return grpc::Status::OK;
    });
}

}  // namespace vqserver

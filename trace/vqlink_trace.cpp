// vqlink_trace.cpp - an I/O trace that sits in place of libvqlink.so.
//
// It exports every operation the driver uses, forwards each call to the real I/O library named
// by VQLINK_TRACE_LIBRARY (a path) and records it in the file named by VQLINK_TRACE_FILE
// (standard error when unset). The trace and its block file are created new, mode 0600, never
// through a link; an existing name is refused unless it is this user's own earlier recording,
// which is replaced, or an empty file of its own, which is written. The record is the replayable trace (one JSON object per line,
// docs/trace-format.md); VQLINK_TRACE_FORMAT=text writes the human-readable lines instead:
//
//     <time> h=<handle> <operation> <details> -> <result>
//
// Commands are formatted here (C locale) and forwarded as "%s" with the text, so the record
// shows exactly what went out; replies are received as one text line and parsed here with the
// driver's format, so the record shows exactly what came back.
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "trace_format.hpp"
#include "vqlink.h"
#include "vqlink_operations.hpp"

namespace {

constexpr int kNotLoaded = -1;    // the real library could not be loaded
constexpr int kParseFailed = -2;  // the reply did not fit the driver's format
constexpr std::size_t kText = vqtrace::kMaxText;

using vqtrace::Call;
using vqtrace::Op;

using Real = vqlink::Operations;

// Returns UTC with the microseconds padded to six digits: 1234 microseconds print as .001234,
// where an unpadded .1234 would read as a larger fraction. gmtime_r fills a local tm, so threads
// do not share a buffer.
std::string utc_now() {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm t{};
    gmtime_r(&now.tv_sec, &t);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<long>(now.tv_usec));
    return text;
}

// Returns 16 hex digits made from 8 bytes. The same id goes into the trace header and the block
// file header, which ties the two files together.
std::string random_id() {
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // With no random bytes, the process id fills the upper 32 bits above the seconds, so two
        // processes started in the same second still get different ids.
        const uint64_t fallback = static_cast<uint64_t>(time(nullptr)) ^ (static_cast<uint64_t>(getpid()) << 32);
        std::memcpy(bytes, &fallback, sizeof bytes);
    }
    std::string id;
    for (unsigned char b : bytes) {
        char two[3];
        // The leading zero keeps the length fixed: byte 0x0a gives 0a, not a.
        std::snprintf(two, sizeof two, "%02x", b);
        id += two;
    }
    return id;
}

// Whether the existing @p path may be replaced by a new recording: only this user's own earlier
// recording (a regular file it owns that starts with @p mark), never a link, another user's
// file or anything else. The reason is in @p why when not.
bool replaceable(const std::string &path, std::string_view mark, std::string &why) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;  // gone meanwhile
        why = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) why = "it exists and is a symbolic link (not followed)";
    else if (!S_ISREG(st.st_mode)) why = "it exists and is not a regular file";
    else if (st.st_uid != geteuid()) why = "it exists and belongs to another user";
    if (!why.empty()) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    std::string head(mark.size(), '\0');
    const bool ours = fd >= 0 && read(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) && head == mark;
    if (fd >= 0) close(fd);
    if (!ours) why = "it exists and is not an earlier recording (not overwritten)";
    return ours;
}

// An empty regular file of this user's with no other name (made by mktemp for the recording,
// say), open for writing; -1 for anything else.
int own_empty_file(const std::string &path) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
        st.st_size == 0)
        return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Creates @p path for a new recording, readable by its owner only. A file or link planted under
// the name is never followed or written; this user's own earlier recording is replaced, so that
// recording again under one name goes on working, and an empty file of its own is written.
FILE *create_recording(const std::string &path, std::string_view mark, std::string &why) {
    if (const int fd = own_empty_file(path); fd >= 0) {
        FILE *f = fdopen(fd, "w");
        if (!f) close(fd);
        return f;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            FILE *f = fdopen(fd, "w");
            if (!f) close(fd);
            return f;
        }
        if (errno != EEXIST || attempt != 0) break;
        if (!replaceable(path, mark, why)) return nullptr;
        if (unlink(path.c_str()) != 0 && errno != ENOENT) break;
    }
    why = std::strerror(errno);
    return nullptr;
}

// Opens the text form's file for adding lines: created as above, or an existing regular file
// of this user's; never through a link.
FILE *append_to(const std::string &path, std::string &why) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link (not followed)" : std::strerror(errno);
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        why = "it is not a regular file of this user's";
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "a");
    if (!f) close(fd);
    return f;
}

constexpr std::string_view kTraceMark = "{\"vqlink_trace\":";
constexpr std::string_view kBlocksMark = "vqlink_blocks ";

class Tracer {
public:
    Tracer() {
        const char *file = std::getenv("VQLINK_TRACE_FILE");
        const char *format = std::getenv("VQLINK_TRACE_FORMAT");
        json_ = !(format && std::strcmp(format, "text") == 0);
        if (file && *file) {
            path_ = file;
            // A replayable trace is one recording; the text form keeps adding to its file.
            std::string why;
            out_ = json_ ? create_recording(path_, kTraceMark, why) : append_to(path_, why);
            if (!out_)
                std::fprintf(stderr, "vqlink-trace: not recording: cannot create the trace file %s: %s\n", file,
                             why.c_str());
        } else {
            out_ = stderr;
        }
        c_locale_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        const char *library_path = std::getenv("VQLINK_TRACE_LIBRARY");
        void *library = library_path && *library_path ? dlopen(library_path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        id_ = random_id();
        if (json_ && out_) {
            std::string header = "{\"vqlink_trace\":";
            header += std::to_string(vqtrace::kVersion) + ",\"id\":\"" + id_ + "\",\"created\":";
            vqtrace::append_json_string(header, utc_now());
            header += ",\"library\":";
            vqtrace::append_json_string(header, library_path ? library_path : "");
            header += "}\n";
            std::fputs(header.c_str(), out_);
            std::fflush(out_);
        }
        if (!library) {
            std::fprintf(stderr, "vqlink-trace: cannot load the I/O library named by VQLINK_TRACE_LIBRARY (%s): %s\n",
                         library_path ? library_path : "unset", dlerror());
            return;
        }
        loaded_ = vqlink::resolve(library, real_);
        if (!loaded_) std::fprintf(stderr, "vqlink-trace: %s lacks an I/O operation\n", library_path);
    }
    ~Tracer() {
        if (out_ && out_ != stderr) std::fclose(out_);
        if (blocks_) std::fclose(blocks_);
        if (c_locale_) freelocale(c_locale_);
    }
    Tracer(const Tracer &) = delete;
    Tracer &operator=(const Tracer &) = delete;

    const Real *real() const { return loaded_ ? &real_ : nullptr; }
    locale_t c_locale() const { return c_locale_; }

    // Records @p call; @p bytes are the block's bytes when it moved any.
    void record(Call &call, const unsigned char *bytes = nullptr) {
        const std::string time = utc_now();
        std::lock_guard<std::mutex> g(lock_);
        call.n = next_++;
        if (!out_) return;
        if (!json_) {
            std::fprintf(out_, "%s %s\n", time.c_str(), vqtrace::describe(call).c_str());
            std::fflush(out_);
            return;
        }
        if (bytes != nullptr && call.count <= vqtrace::kMaxInlineBlock) {
            call.block.present = true;
            call.block.bytes.assign(bytes, bytes + call.count);
        } else if (bytes != nullptr && open_blocks()) {
            call.block.file = 0;
            call.block.offset = blocks_offset_;
            // Recorded without its bytes rather than wrongly.
            call.block.present = std::fwrite(bytes, 1, call.count, blocks_) == call.count;
            blocks_offset_ += call.block.present ? call.count : 0;
            std::fflush(blocks_);
        }
        // Without the block file a large block is recorded without its bytes: a line holds no
        // more than the reader takes.
        const std::string line = vqtrace::json_line(call, blocks_name_, time);
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fflush(out_);
    }

private:
    // Blocks too large for a line go to TRACE.blocks beside the trace (not when it goes to stderr).
    bool open_blocks() {
        if (blocks_) return true;
        if (path_.empty() || blocks_failed_) return false;
        const std::string path = path_ + ".blocks";
        std::string why;
        blocks_ = create_recording(path, kBlocksMark, why);
        if (!blocks_) {
            blocks_failed_ = true;
            std::fprintf(stderr, "vqlink-trace: cannot create the block file %s: %s; blocks over %zu bytes are "
                                 "recorded without their bytes\n", path.c_str(), why.c_str(), vqtrace::kMaxInlineBlock);
            return false;
        }
        const std::size_t slash = path.rfind('/');
        blocks_name_ = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string header = vqtrace::block_file_header(id_);
        std::fwrite(header.data(), 1, header.size(), blocks_);
        return true;
    }

    Real real_{};
    bool loaded_ = false;
    bool json_ = true;
    std::string path_;
    std::string id_;
    FILE *out_ = nullptr;
    FILE *blocks_ = nullptr;
    bool blocks_failed_ = false;
    std::string blocks_name_;
    uint64_t blocks_offset_ = 0;
    uint64_t next_ = 1;
    locale_t c_locale_ = nullptr;
    std::mutex lock_;
};

// Built on the first traced call, which is when the environment variables are read; later changes
// to them have no effect. C++ runs this initialisation once even when threads race to it.
Tracer &tracer() {
    static Tracer t;
    return t;
}

const Real *real() { return tracer().real(); }

// The status parameter has 64 bits so that negative error codes and full uint32_t values both fit:
// 0xFFFFFFFF from value() arrives as 4294967295, not as -1.
Call call_of(Op op, int64_t handle, int64_t status = 0) {
    Call c;
    c.op = op;
    c.h = handle;
    c.status = status;
    return c;
}

// A status-only call on a handle.
int simple(Op op, int handle, int status) {
    Call c = call_of(op, handle, status);
    tracer().record(c);
    return status;
}

uint32_t value(Op op, int handle, uint32_t (*get)(int)) {
    const uint32_t v = get(handle);
    Call c = call_of(op, handle, v);
    tracer().record(c);
    return v;
}

int block(Op op, int handle, uint32_t address, uint32_t count, const unsigned char *bytes, int status) {
    Call c = call_of(op, handle, status);
    c.address = address;
    c.count = count;
    // Bytes are passed on only when the transfer succeeded; after a failed read the destination
    // need not hold what the instrument sent.
    tracer().record(c, status >= 0 && (bytes != nullptr || count == 0) ? bytes : nullptr);
    return status;
}

}  // namespace

extern "C" {

VQLINK_API int vqlink_add(const char *resource, uint16_t interface_type, int *handle) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->add(resource, interface_type, handle);
    // The handle is read only after status 0, because a failed add need not have written it; 0 is
    // recorded instead.
    Call c = call_of(Op::add, status == 0 && handle ? *handle : 0, status);
    c.text = resource ? resource : "";
    c.type = interface_type;
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_remove(int *handle) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    // Copied before the call, because the library gets a pointer to the handle and may change it.
    const int h = handle ? *handle : 0;
    return simple(Op::remove, h, r->remove(handle));
}

VQLINK_API uint32_t vqlink_model(int handle) {
    const Real *r = real();
    // This call has no status to report, so a library that is not loaded yields 0; kNotLoaded
    // would arrive as 4294967295.
    return r ? value(Op::model, handle, r->model) : 0;
}

VQLINK_API int vqlink_card(char *resource, uint16_t *interface_type, int index) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->card(resource, interface_type, index);
    Call c = call_of(Op::card, 0, status);
    c.index = index;
    c.text = resource ? std::string(resource, strnlen(resource, 256)) : "";
    c.type = interface_type ? *interface_type : 0;
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_send(int handle, int reply_flag, const char *format, ...) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    std::vector<char> text(kText, '\0');
    va_list args;
    va_start(args, format);
    // uselocale changes this thread only. Under a locale with a decimal comma, 1.5 would otherwise
    // be sent as 1,5; the caller's locale comes back right after formatting.
    locale_t previous = uselocale(tracer().c_locale());
    std::vsnprintf(text.data(), text.size(), format ? format : "", args);
    uselocale(previous);
    va_end(args);
    // The finished text travels as an argument, so a percent sign in it is not read as a
    // conversion a second time.
    const int status = r->send(handle, reply_flag, "%s", text.data());
    Call c = call_of(Op::send, handle, status);
    c.flag = reply_flag;
    c.text = text.data();
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_receive(int handle, int reply_flag, const char *format, ...) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    std::vector<char> text(kText, '\0');
    // Takes one line without its newline. The width of 65535 plus the terminator needs 65536
    // bytes, so kText must not fall below that.
    int status = r->receive(handle, reply_flag, "%65535[^\n]", text.data());
    text.back() = '\0';
    if (status >= 0) {
        va_list args;
        va_start(args, format);
        locale_t previous = uselocale(tracer().c_locale());
        // The caller's pointers are filled here, not by the library. With %f,%f a reply of 1.5
        // fills one field and succeeds; abc fills none and becomes kParseFailed, as does a null
        // format.
        const int fields = format ? std::vsscanf(text.data(), format, args) : -1;
        uselocale(previous);
        va_end(args);
        if (fields < 1) status = kParseFailed;
    }
    Call c = call_of(Op::receive, handle, status);
    c.flag = reply_flag;
    c.format = format ? format : "";
    c.text = text.data();
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_strout(int handle, const char *text, uint32_t count) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->strout(handle, text, count);
    Call c = call_of(Op::strout, handle, status);
    // Commands longer than a text field are kept whole in the text form only.
    if (text) c.text.assign(text, count < kText ? count : kText);
    // The count is that of the kept text, not the caller's: 0 for a null text and at most kText
    // for a long one.
    c.count = static_cast<uint32_t>(c.text.size());
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_blkin(int handle, uint32_t address, uint32_t count, void *destination) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->blkin(handle, address, count, destination);
    return block(Op::blkin, handle, address, count, static_cast<const unsigned char *>(destination), status);
}

VQLINK_API int vqlink_blkout(int handle, uint32_t address, uint32_t count, const void *source) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->blkout(handle, address, count, source);
    return block(Op::blkout, handle, address, count, static_cast<const unsigned char *>(source), status);
}

VQLINK_API uint32_t vqlink_block_buffer_addr(int handle) {
    const Real *r = real();
    return r ? value(Op::block_buffer_addr, handle, r->block_buffer_addr) : 0;
}

VQLINK_API uint32_t vqlink_maximum_transfer_size(int handle) {
    const Real *r = real();
    return r ? value(Op::maximum_transfer_size, handle, r->maximum_transfer_size) : 0;
}

VQLINK_API uint32_t vqlink_upload_buffer_size(int handle) {
    const Real *r = real();
    return r ? value(Op::upload_buffer_size, handle, r->upload_buffer_size) : 0;
}

VQLINK_API uint32_t vqlink_download_buffer_size(int handle) {
    const Real *r = real();
    return r ? value(Op::download_buffer_size, handle, r->download_buffer_size) : 0;
}

VQLINK_API int vqlink_tmo_disable(int handle, int32_t *saved) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->tmo_disable(handle, saved);
    Call c = call_of(Op::tmo_disable, handle, status);
    // An output of the call, so it is read only afterwards.
    c.number = saved ? *saved : 0;
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_tmo_enable(int handle, int32_t saved) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->tmo_enable(handle, saved);
    Call c = call_of(Op::tmo_enable, handle, status);
    c.number = saved;
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_clear(int handle) {
    const Real *r = real();
    return r ? simple(Op::clear, handle, r->clear(handle)) : kNotLoaded;
}

VQLINK_API int vqlink_abort(int handle, const char *command) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->abort(handle, command);
    Call c = call_of(Op::abort, handle, status);
    c.text = command ? std::string(command, strnlen(command, kText)) : "";
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_error_description(int32_t first, int32_t second) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->error_description(first, second);
    // This operation takes no handle, so 0 is recorded; the two codes travel in number and second.
    Call c = call_of(Op::error_description, 0, status);
    c.number = first;
    c.second = second;
    tracer().record(c);
    return status;
}

VQLINK_API int vqlink_instr_revision_query(int handle, float *revision) {
    const Real *r = real();
    if (!r) return kNotLoaded;
    const int status = r->instr_revision_query(handle, revision);
    Call c = call_of(Op::instr_revision_query, handle, status);
    // After a failure or with a null pointer 0.0 is recorded, so a float the library never set is
    // not read.
    c.revision = status >= 0 && revision ? static_cast<double>(*revision) : 0.0;
    tracer().record(c);
    return status;
}

}  // extern "C"

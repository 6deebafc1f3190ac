/* vqlink_trace.c - an I/O trace that sits in place of libvqlink.so.
 *
 * It exports every operation the driver uses, forwards each call to the real I/O library named
 * by VQLINK_TRACE_LIBRARY (a path), and appends one line per call to the file named by
 * VQLINK_TRACE_FILE (standard error when unset):
 *
 *     <time> h=<handle> <operation> <details> -> <result>
 *
 * Commands are formatted here (C locale) and forwarded as "%s" with the text, so the line shows
 * exactly what went out; replies are received as one text line and parsed here with the
 * driver's format, so the line shows exactly what came back.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <locale.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include "vqlink.h"

/* Returned in place of the real library's status while it is unavailable, and by send and receive
   when their text buffer cannot be allocated. The calls that return only a value give 0 instead. */
#define TRACE_NOT_LOADED (-1)   /* the real library could not be loaded */
#define TRACE_PARSE_FAILED (-2) /* the reply did not fit the driver's format */
/* Size of the heap buffers in send and receive, terminating NUL included. The width 65535 in the
   scan format of vqlink_receive has to stay one below it. */
#define TRACE_TEXT 65536

/* Entry points of the real library, filled in by load() and used only once ready() has returned
   nonzero. dlsym gives untyped pointers, so the compiler cannot check these signatures against the
   library; they must be kept in step by hand. */
static struct {
    int (*add)(const char *, uint16_t, int *);
    int (*remove)(int *);
    uint32_t (*model)(int);
    int (*card)(char *, uint16_t *, int);
    int (*send)(int, int, const char *, ...);
    int (*receive)(int, int, const char *, ...);
    int (*strout)(int, const char *, uint32_t);
    int (*blkin)(int, uint32_t, uint32_t, void *);
    int (*blkout)(int, uint32_t, uint32_t, const void *);
    uint32_t (*block_buffer_addr)(int);
    uint32_t (*maximum_transfer_size)(int);
    uint32_t (*upload_buffer_size)(int);
    uint32_t (*download_buffer_size)(int);
    int (*tmo_disable)(int, int32_t *);
    int (*tmo_enable)(int, int32_t);
    int (*clear)(int);
    int (*abort)(int, const char *);
    int (*error_description)(int32_t, int32_t);
    int (*instr_revision_query)(int, float *);
} real;
/* All or nothing: one missing symbol leaves this 0, and then every wrapper returns early without
   calling the real library. */
static int loaded;
static FILE *out;
static locale_t c_locale;
static pthread_once_t once = PTHREAD_ONCE_INIT;
/* Covers the writing of a trace line only. Calls into the real library run outside it, so a long
   receive on one thread does not hold up the others. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* Clears *ok on failure and never sets it, so one flag gathers the outcome of the whole series of
   lookups. */
static void *must(void *library, const char *name, int *ok) {
    void *symbol = dlsym(library, name);
    if (!symbol) *ok = 0;
    return symbol;
}

/* Runs once, through ready(). The output is opened before the library so that a failed load can be
   reported there. */
static void load(void) {
    const char *file = getenv("VQLINK_TRACE_FILE");
    /* Append mode keeps the lines of earlier runs. An empty variable counts as unset, and a file
       that cannot be opened also falls back to standard error. */
    out = file && *file ? fopen(file, "a") : NULL;
    if (!out) out = stderr;
    c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    const char *path = getenv("VQLINK_TRACE_LIBRARY");
    /* RTLD_NOW makes unresolved functions fail here rather than in the middle of a session.
       RTLD_LOCAL keeps the library's vqlink_ names, which are the same as the ones exported here,
       out of the global scope; they are reached through this handle. */
    void *library = path && *path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : NULL;
    if (!library) {
        fprintf(out, "vqlink-trace: cannot load the I/O library named by VQLINK_TRACE_LIBRARY (%s): %s\n",
                path ? path : "unset", dlerror());
        fflush(out);
        return;
    }
    /* The assignments below write through a void ** because ISO C defines no conversion from
       dlsym's object pointer to a function pointer. */
    int ok = 1;
    *(void **)&real.add = must(library, "vqlink_add", &ok);
    *(void **)&real.remove = must(library, "vqlink_remove", &ok);
    *(void **)&real.model = must(library, "vqlink_model", &ok);
    *(void **)&real.card = must(library, "vqlink_card", &ok);
    *(void **)&real.send = must(library, "vqlink_send", &ok);
    *(void **)&real.receive = must(library, "vqlink_receive", &ok);
    *(void **)&real.strout = must(library, "vqlink_strout", &ok);
    *(void **)&real.blkin = must(library, "vqlink_blkin", &ok);
    *(void **)&real.blkout = must(library, "vqlink_blkout", &ok);
    *(void **)&real.block_buffer_addr = must(library, "vqlink_block_buffer_addr", &ok);
    *(void **)&real.maximum_transfer_size = must(library, "vqlink_maximum_transfer_size", &ok);
    *(void **)&real.upload_buffer_size = must(library, "vqlink_upload_buffer_size", &ok);
    *(void **)&real.download_buffer_size = must(library, "vqlink_download_buffer_size", &ok);
    *(void **)&real.tmo_disable = must(library, "vqlink_tmo_disable", &ok);
    *(void **)&real.tmo_enable = must(library, "vqlink_tmo_enable", &ok);
    *(void **)&real.clear = must(library, "vqlink_clear", &ok);
    *(void **)&real.abort = must(library, "vqlink_abort", &ok);
    *(void **)&real.error_description = must(library, "vqlink_error_description", &ok);
    *(void **)&real.instr_revision_query = must(library, "vqlink_instr_revision_query", &ok);
    loaded = ok;
}

/* Threads that arrive during the first call wait in pthread_once until load() has finished, so
   they see the table, the output and the locale complete. A failed load is not tried again. */
static int ready(void) {
    pthread_once(&once, load);
    return loaded;
}

/* Printable form of a text: control bytes as \n, \r, \t or \xNN. */
static void quoted(FILE *f, const char *text, size_t length) {
    fputc('"', f);
    for (size_t i = 0; i < length; ++i) {
        /* Without the cast a byte such as 0xE9 would be negative where char is signed, and would
           print as \xFFFFFFE9 instead of \xE9. */
        unsigned char c = (unsigned char)text[i];
        if (c == '\n') fputs("\\n", f);
        else if (c == '\r') fputs("\\r", f);
        else if (c == '\t') fputs("\\t", f);
        else if (c == '"' || c == '\\') fprintf(f, "\\%c", c);
        else if (c < 32 || c > 126) fprintf(f, "\\x%02X", c);
        else fputc(c, f);
    }
    fputc('"', f);
}

/* Called after the real call has returned, so the time is that of completion. NULL text leaves out
   the quoted part, while an empty text prints as "". A send might give: h=3 send flag=1 "CLR" ->
   0. */
static void line(int handle, const char *operation, const char *text, size_t length, const char *details,
                 long long result) {
    struct timeval now;
    gettimeofday(&now, NULL);
    struct tm tm;
    gmtime_r(&now.tv_sec, &tm);
    /* Held from the first fprintf to the flush, since a line is built from several writes that
       other threads could otherwise split. */
    pthread_mutex_lock(&lock);
    fprintf(out, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ h=%d %s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
            tm.tm_hour, tm.tm_min, tm.tm_sec, (long)now.tv_usec, handle, operation);
    if (details && *details) fprintf(out, " %s", details);
    if (text) {
        fputc(' ', out);
        quoted(out, text, length);
    }
    fprintf(out, " -> %lld\n", result);
    /* Flushed per line, so the trace is complete up to the last finished call even if the process
       then crashes. */
    fflush(out);
    pthread_mutex_unlock(&lock);
}

int vqlink_add(const char *resource, uint16_t interface_type, int *handle) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.add(resource, interface_type, handle);
    char details[64];
    /* *handle is read only on success. The new handle appears here in the details, while the h=
       column shows 0. */
    snprintf(details, sizeof details, "type=%u handle=%d", interface_type, r == 0 ? *handle : 0);
    line(0, "add", resource, resource ? strlen(resource) : 0, details, r);
    return r;
}

int vqlink_remove(int *handle) {
    if (!ready()) return TRACE_NOT_LOADED;
    /* Read before the call, because the real function gets the pointer and may change the value. */
    int h = handle ? *handle : 0;
    int r = real.remove(handle);
    line(h, "remove", NULL, 0, NULL, r);
    return r;
}

uint32_t vqlink_model(int handle) {
    if (!ready()) return 0;
    uint32_t m = real.model(handle);
    char details[32];
    snprintf(details, sizeof details, "0x%08X", m);
    /* The model goes into the details in hexadecimal and the result column is a fixed 0, unlike in
       size_query. */
    line(handle, "model", NULL, 0, details, 0);
    return m;
}

int vqlink_card(char *resource, uint16_t *interface_type, int index) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.card(resource, interface_type, index);
    char details[48];
    snprintf(details, sizeof details, "index=%d type=%u", index, interface_type ? *interface_type : 0);
    /* The resource is an output buffer, so it is logged after the call, and at most 256 bytes of
       it. */
    line(0, "card", resource, resource ? strnlen(resource, 256) : 0, details, r);
    return r;
}

int vqlink_send(int handle, int reply_flag, const char *format, ...) {
    if (!ready()) return TRACE_NOT_LOADED;
    char *text = malloc(TRACE_TEXT);
    if (!text) return TRACE_NOT_LOADED;
    va_list args;
    va_start(args, format);
    /* uselocale changes the calling thread only. It keeps 0.5 from being sent as "0,5" when the
       program has set a decimal-comma locale, and the previous locale is back before the real
       library is called. */
    locale_t previous = uselocale(c_locale);
    vsnprintf(text, TRACE_TEXT, format, args);
    uselocale(previous);
    va_end(args);
    /* The text is already formatted; passing it as an argument keeps a % in it from being read as
       a conversion. */
    int r = real.send(handle, reply_flag, "%s", text);
    char details[16];
    snprintf(details, sizeof details, "flag=%d", reply_flag);
    line(handle, "send", text, strlen(text), details, r);
    free(text);
    return r;
}

int vqlink_receive(int handle, int reply_flag, const char *format, ...) {
    if (!ready()) return TRACE_NOT_LOADED;
    /* Zeroed so that text is a valid empty string for strlen below when the real call stores
       nothing. */
    char *text = calloc(1, TRACE_TEXT);
    if (!text) return TRACE_NOT_LOADED;
    int r = real.receive(handle, reply_flag, "%65535[^\n]", text);
    if (r >= 0) {
        va_list args;
        va_start(args, format);
        locale_t previous = uselocale(c_locale);
        /* The result is EOF for an empty reply and 0 when nothing matches; both count as a parse
           failure. One converted field is enough: "1.5" read with "%f,%f" passes and leaves the
           second variable untouched. On success the caller gets the real status, not the field
           count. */
        int fields = vsscanf(text, format, args);
        uselocale(previous);
        va_end(args);
        if (fields < 1) r = TRACE_PARSE_FAILED;
    }
    char details[300];
    snprintf(details, sizeof details, "format=%s", format);
    line(handle, "receive", text, strlen(text), details, r);
    free(text);
    return r;
}

int vqlink_strout(int handle, const char *text, uint32_t count) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.strout(handle, text, count);
    char details[32];
    snprintf(details, sizeof details, "bytes=%u", count);
    /* The length comes from count, not strlen, so NUL bytes inside the text are logged too, as
       \x00. */
    line(handle, "strout", text, count, details, r);
    return r;
}

int vqlink_blkin(int handle, uint32_t address, uint32_t count, void *destination) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.blkin(handle, address, count, destination);
    char details[64];
    snprintf(details, sizeof details, "address=0x%08X bytes=%u", address, count);
    /* Only the address and size are logged; the bytes of the block are not. */
    line(handle, "blkin", NULL, 0, details, r);
    return r;
}

int vqlink_blkout(int handle, uint32_t address, uint32_t count, const void *source) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.blkout(handle, address, count, source);
    char details[64];
    snprintf(details, sizeof details, "address=0x%08X bytes=%u", address, count);
    line(handle, "blkout", NULL, 0, details, r);
    return r;
}

/* fn is NULL only when the library is not loaded, and then the function returns before using it.
   The value goes in the result column; widened to long long, 0x80000000 prints as 2147483648, not
   as a negative number. */
static uint32_t size_query(int handle, const char *operation, uint32_t (*fn)(int)) {
    if (!ready()) return 0;
    uint32_t v = fn(handle);
    line(handle, operation, NULL, 0, NULL, v);
    return v;
}

/* Arguments are evaluated before size_query runs, so ready() has to be called here as well: on the
   very first call the table would otherwise still be empty and NULL would be passed on. */
uint32_t vqlink_block_buffer_addr(int handle) { return size_query(handle, "block_buffer_addr", ready() ? real.block_buffer_addr : NULL); }
uint32_t vqlink_maximum_transfer_size(int handle) { return size_query(handle, "maximum_transfer_size", ready() ? real.maximum_transfer_size : NULL); }
uint32_t vqlink_upload_buffer_size(int handle) { return size_query(handle, "upload_buffer_size", ready() ? real.upload_buffer_size : NULL); }
uint32_t vqlink_download_buffer_size(int handle) { return size_query(handle, "download_buffer_size", ready() ? real.download_buffer_size : NULL); }

int vqlink_tmo_disable(int handle, int32_t *saved) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.tmo_disable(handle, saved);
    char details[32];
    /* Read after the call, which is what fills it in; a null pointer is logged as 0. */
    snprintf(details, sizeof details, "saved=%d", saved ? (int)*saved : 0);
    line(handle, "tmo_disable", NULL, 0, details, r);
    return r;
}

int vqlink_tmo_enable(int handle, int32_t saved) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.tmo_enable(handle, saved);
    char details[32];
    snprintf(details, sizeof details, "value=%d", (int)saved);
    line(handle, "tmo_enable", NULL, 0, details, r);
    return r;
}

int vqlink_clear(int handle) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.clear(handle);
    line(handle, "clear", NULL, 0, NULL, r);
    return r;
}

int vqlink_abort(int handle, const char *command) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.abort(handle, command);
    line(handle, "abort", command, command ? strlen(command) : 0, NULL, r);
    return r;
}

int vqlink_error_description(int32_t first, int32_t second) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.error_description(first, second);
    char details[48];
    snprintf(details, sizeof details, "%d %d", (int)first, (int)second);
    /* The call takes no handle, so the h= column is 0. */
    line(0, "error_description", NULL, 0, details, r);
    return r;
}

int vqlink_instr_revision_query(int handle, float *revision) {
    if (!ready()) return TRACE_NOT_LOADED;
    int r = real.instr_revision_query(handle, revision);
    char details[32];
    /* *revision is read only after a nonnegative status and through a non-null pointer; otherwise
       0 is logged. */
    snprintf(details, sizeof details, "revision=%g", r >= 0 && revision ? (double)*revision : 0.0);
    line(handle, "instr_revision_query", NULL, 0, details, r);
    return r;
}

/* A user's program: setup, queries, a chunked waveform read and a load on a hardware card.
 *
 *   session record STANDIN RESULTS [VARIANT]   against the stand-in I/O library at STANDIN
 *   session replay RESULTS [VARIANT]           against whatever libvqlink.so the driver finds
 *
 * Every status and result is written to RESULTS, so two runs can be compared byte for byte.
 * VARIANT "changed" sends one other setting; "reordered" asks its queries in another order.
 * In replay mode the program also checks that the I/O library the driver loaded is the replay
 * library, not the stand-in.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vqscope.h>

#include "vqlink_control.h"

#define RESOURCE "PXI0::1::INSTR"
#define POINTS 150000u
#define RECORD_ADDRESS 0x100000u
#define LOADED 1000u

static FILE *results;

static void put(const char *what, const void *bytes, size_t size) {
    fprintf(results, "%s %zu:", what, size);
    fwrite(bytes, 1, size, results);
    fputc('\n', results);
}

static void status(const char *what, int s) { fprintf(results, "%s -> %d\n", what, s); }

/* ---- the stand-in instrument, only when recording ---- */

static unsigned next_address = RECORD_ADDRESS;

static int respond(void *context, int handle, const char *query, char *reply, size_t size) {
    (void)context;
    (void)handle;
    if (strncmp(query, "TRAC:PRE?", 9) == 0) {
        next_address = RECORD_ADDRESS;
        snprintf(reply, size, "1,%u,1,1e-09,0,0.0001,0", POINTS);
        return 0;
    }
    if (strncmp(query, "TRAC:LOAD:", 10) == 0) {
        unsigned long chunk = strtoul(strrchr(query, ',') + 1, NULL, 10);
        snprintf(reply, size, "%u", next_address);
        next_address += (unsigned)(chunk * 2);
        return 0;
    }
    return 1;
}

/* Any other query gets a reply that fits its format: numbers for conversions, a word for texts. */
static int fitting(void *context, int handle, const char *query, const char *format, char *reply, size_t size) {
    (void)context;
    (void)handle;
    (void)query;
    size_t n = 0;
    for (const char *f = format; *f && n + 32 < size; ++f) {
        if (*f != '%') {
            reply[n++] = *f;
            continue;
        }
        while (f[1] && strchr("0123456789l", f[1])) ++f;
        const char c = *++f;
        const char *text = c == 's' || c == '[' ? "VQAR,VQ7312,PXI,1.0" : (c == 'd' || c == 'u' || c == 'x') ? "1" : "0.5";
        if (c == '[')
            while (*f && *f != ']') ++f;
        n += (size_t)snprintf(reply + n, size - n, "%s", text);
        if (!*f) break;
    }
    reply[n] = '\0';
    return 0;
}

static int standin_ready(const char *path, int *handle_out) {
    void *standin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!standin) {
        fprintf(stderr, "%s\n", dlerror());
        return -1;
    }
    vqlinkctl_config (*defaults)(uint32_t) = (vqlinkctl_config(*)(uint32_t))dlsym(standin, "vqlinkctl_default_config");
    int (*reg)(const char *, const vqlinkctl_config *) =
        (int (*)(const char *, const vqlinkctl_config *))dlsym(standin, "vqlinkctl_register");
    if (!defaults || !reg) return -1;
    vqlinkctl_config config = defaults(0x12000101);
    /* Small buffers, so the read comes in chunks of several blocks, some too large for a line. */
    config.download_buffer_size = 128 * 1024;
    config.maximum_transfer_size = 96 * 1024;
    reg(RESOURCE, &config);
    *handle_out = 0;
    return 0;
}

static int standin_script(const char *path, int handle) {
    void *standin = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!standin) return -1;
    int (*set)(int, vqlinkctl_responder, void *) =
        (int (*)(int, vqlinkctl_responder, void *))dlsym(standin, "vqlinkctl_set_responder");
    int (*set_fitting)(int, vqlinkctl_format_responder, void *) =
        (int (*)(int, vqlinkctl_format_responder, void *))dlsym(standin, "vqlinkctl_set_format_responder");
    int (*write)(int, uint32_t, const void *, uint32_t) =
        (int (*)(int, uint32_t, const void *, uint32_t))dlsym(standin, "vqlinkctl_memory_write");
    if (!set || !set_fitting || !write) return -1;
    set(handle, respond, NULL);
    set_fitting(handle, fitting, NULL);
    static int16_t codes[POINTS];
    for (unsigned i = 0; i < POINTS; ++i) codes[i] = (int16_t)((i * 7919u) ^ (i >> 3));
    return write(handle, RECORD_ADDRESS, codes, sizeof codes);
}

/* ---- the program ---- */

/* The results are written in one order whichever order the queries went out in. */
static void queries(int handle, int reordered) {
    double rate = 0, time = 0, offset = 0, position = 0;
    uint32_t points = 0;
    int s[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        switch (reordered ? 2 - k : k) {
        case 0: s[0] = vqscopeM_horizontal_sample_rate_query(handle, &rate); break;
        case 1: s[1] = vqscopeM_horizontal_query(handle, &points, &time, &offset); break;
        default: s[2] = vqscopeM_input_position_query(handle, 1, &position); break;
        }
    }
    status("sample rate", s[0]);
    status("horizontal", s[1]);
    status("position", s[2]);
    put("rate", &rate, sizeof rate);
    put("points", &points, sizeof points);
    put("time", &time, sizeof time);
    put("offset", &offset, sizeof offset);
    put("position", &position, sizeof position);
}

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    const int recording = strcmp(argv[1], "record") == 0;
    if (recording && argc < 4) return 2;
    const char *variant = argc > (recording ? 4 : 3) ? argv[recording ? 4 : 3] : "same";
    results = fopen(argv[recording ? 3 : 2], "wb");
    if (!results) return 2;
    /* The driver loads its I/O library (the trace library, when recording) before the stand-in
     * is opened here by path: both carry the name libvqlink.so, and the first one loaded wins. */
    uint32_t none = 0;
    status("model of no handle", vqscopeM_model(1000, &none));
    int handle = 0;
    if (recording && standin_ready(argv[2], &handle) != 0) return 2;

    uint32_t model = 0;
    const int opened = vqscopeM_init(RESOURCE, 1, 1, 2, &model, &handle);
    status("init", opened);
    if (opened != 0) return 3;
    if (recording && standin_script(argv[2], handle) != 0) return 2;
    put("model", &model, sizeof model);
    char idn[VQSCOPE_TEXT_SIZE] = "";
    status("idn", vqscopeM_idn(handle, idn));
    put("idn", idn, strlen(idn));

    const double time = strcmp(variant, "changed") == 0 ? 2e-6 : 1e-6;
    status("set horizontal", vqscopeM_horizontal(handle, POINTS, time, 0.0));
    status("set position", vqscopeM_input_position(handle, 1, 0.25));
    queries(handle, strcmp(variant, "reordered") == 0);

    static double volts[POINTS], times[POINTS];
    const int read = vqscopeM_read_waveform(handle, 0, volts, times, 1);
    status("read", read);
    put("volts", volts, sizeof volts);
    put("times", times, sizeof times);

    double sine[LOADED];
    for (unsigned i = 0; i < LOADED; ++i) sine[i] = (double)((int)(i % 50) - 25) * 1e-3;
    status("load", vqscopeM_load_waveform(handle, 8, sine, 1, LOADED, 1, 1, 1e-9, 0.0, 1e-4, 0.0));
    status("close", vqscopeM_close(handle));
    fclose(results);

    if (!recording) {
        void *io = dlopen("libvqlink.so", RTLD_NOW | RTLD_NOLOAD);
        if (!io || !dlsym(io, "vqreplay_load") || dlsym(io, "vqlinkctl_register")) {
            fprintf(stderr, "session: the driver did not use the replay library\n");
            return 4;
        }
    }
    return read < 0 ? 5 : 0;
}

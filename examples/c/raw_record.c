/* raw_record.c - move a record as raw 16-bit codes into the program's own buffer and convert
 * it to volts yourself: the bounded path, for programs that keep fixed buffers and must never
 * let the instrument decide how much memory is written.
 *
 *   raw_record [RESOURCE]      (default "SIM VQ7312 VXI")
 *
 * The program reads REF1. On a simulator it first loads a 2.5 MHz sine of 0.5 V amplitude there,
 * as 16-bit codes of 1 mV each; on a card REF1 holds whatever was last stored in it.
 *
 * Build: cc raw_record.c $(pkg-config --cflags --libs vqscope) -lm */
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <vqscope.h>

#define REF1 VQSCOPE_CHANNEL_REF1
#define INT16_CODES VQSCOPE_DATA_TYPE_INT16 /* 2 bytes a point */
/* The buffers are the program's and fixed: nothing below writes more than CAPACITY points. */
#define CAPACITY 4096u

#define TRY(call)                                                          \
    do {                                                                   \
        int status_ = (call);                                              \
        if (status_ < 0) {                                                 \
            fprintf(stderr, "%s failed with status %d\n", #call, status_); \
            return 1;                                                      \
        }                                                                  \
    } while (0)

static int16_t codes[CAPACITY];
static double volts[CAPACITY];

static int load_test_record(int handle) {
    static double sine[1000];
    for (int i = 0; i < 1000; ++i) sine[i] = 0.5 * sin(2 * 3.14159265358979323846 * i / 200.0);
    /* 1 ns per point; 1 mV per code and code 0 at 0 V, so 0.5 V is code 500. */
    TRY(vqscopeM_load_waveform(handle, REF1, sine, 1, 1000, 1, INT16_CODES, 1e-9, 0.0, 1e-3, 0.0));
    return 0;
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    int handle = 0;
    const int simulated = vqscopeM_initialize(resource, 1, 1, &handle);
    TRY(simulated);
    if (simulated == VQSCOPE_SIMULATED && load_test_record(handle)) return 1;

    /* Select the transfer format first: the preamble's volts per code are those of the
     * format in force (16-bit integers here), and the record moves in that format. */
    TRY(vqscopeM_format_data(handle, 0, 16)); /* 0: "INT", 16 bits */

    /* The preamble says how long the record is and how codes become volts and points become
     * seconds: volts = y_origin + y_increment * code, time = x_origin + i * x_increment. */
    int kind = 0, attribute = 0;
    uint32_t points = 0;
    double dx = 0, x0 = 0, dy = 0, y0 = 0;
    TRY(vqscopeM_read_waveform_preamble(handle, REF1, &kind, &points, &attribute, &dx, &x0, &dy, &y0));
    printf("preamble  %u points, %g s per point from %g s, %g V per code, code 0 = %g V\n", points, dx, x0, dy, y0);

    /* Never ask for more than the buffer holds: a longer record is cut at CAPACITY points. */
    const uint32_t count = points < CAPACITY ? points : CAPACITY;
    if (count < points) printf("record longer than the buffer: reading the first %u points\n", count);
    /* The time window is the record's, in seconds; the driver moves it in chunks the I/O
     * library's buffer holds and never writes past count points. */
    TRY(vqscopeM_download_record(handle, REF1, count, x0, x0 + count * dx, codes, INT16_CODES));
    TRY(vqscopeM_convert_code_to_volt(handle, REF1, codes, INT16_CODES, kind, attribute, count, dy, y0, dx, x0,
                                      volts));
    vqscopeM_close(handle);

    int lo = 0, hi = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (codes[i] < codes[lo]) lo = (int)i;
        if (codes[i] > codes[hi]) hi = (int)i;
    }
    printf("transfer  %u points, %zu bytes of 16-bit codes\n", count, count * sizeof codes[0]);
    printf("maximum   code %d = %.3f V at %g s\n", codes[hi], volts[hi], x0 + hi * dx);
    printf("minimum   code %d = %.3f V at %g s\n", codes[lo], volts[lo], x0 + lo * dx);
    return 0;
}

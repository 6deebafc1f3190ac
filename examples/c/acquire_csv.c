/* acquire_csv.c - acquire one record, read INP1 and INP2 in volts with their time axis and
 * save them as CSV.
 *
 *   acquire_csv [RESOURCE [FILE]]     (defaults "SIM VQ7312 VXI" and "waveforms.csv")
 *
 * The simulated instrument has nothing on its inputs and acquires nothing, so on a simulator
 * this program first loads a known signal into each input: a 1 MHz sine of 0.8 V amplitude
 * into INP1 and a 1 MHz square wave of +-0.4 V into INP2. On a card it acquires what the inputs
 * carry.
 *
 * Build: cc acquire_csv.c $(pkg-config --cflags --libs vqscope) -lm */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <vqscope.h>

/* Transferred as signed 16-bit codes, the card's native resolution; the driver converts them
 * to volts. */
#define TRANSFER_TYPE VQSCOPE_DATA_TYPE_INT16
#define POINTS 1000u
#define SPAN 2e-6 /* seconds: two periods of 1 MHz */

#define TRY(call)                                                          \
    do {                                                                   \
        int status_ = (call);                                              \
        if (status_ < 0) {                                                 \
            fprintf(stderr, "%s failed with status %d\n", #call, status_); \
            return 1;                                                      \
        }                                                                  \
    } while (0)

/* Stands in for the signal a card would see: the simulator keeps what is loaded. */
static int load_test_signals(int handle, double interval) {
    static double sine[POINTS], square[POINTS];
    const double pi = 3.14159265358979323846;
    for (unsigned i = 0; i < POINTS; ++i) {
        const double t = i * interval;
        sine[i] = 0.8 * sin(2 * pi * 1e6 * t);
        square[i] = fmod(t * 1e6, 1.0) < 0.5 ? 0.4 : -0.4;
    }
    /* Kind 1 and attribute 1 make a plain record; 64-bit volts keep the doubles as they are. */
    TRY(vqscopeM_load_waveform(handle, VQSCOPE_CHANNEL_INP1, sine, 1, POINTS, 1, VQSCOPE_DATA_TYPE_REAL64, interval,
                               0.0, 1.0, 0.0));
    TRY(vqscopeM_load_waveform(handle, VQSCOPE_CHANNEL_INP2, square, 1, POINTS, 1, VQSCOPE_DATA_TYPE_REAL64, interval,
                               0.0, 1.0, 0.0));
    return 0;
}

/* Reads one channel into arrays that grow to fit its record; the caller frees both. The sized
 * read writes at most `capacity` points: when the record is longer it writes nothing, returns
 * VQSCOPE_ERROR_CAPACITY and reports the record's length, so the arrays can grow and the read
 * be asked again (a new acquisition can lengthen the record at any time). */
static int read_channel(int handle, int channel, uint32_t *points, double **volts, double **times) {
    uint32_t capacity = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int status = vqscopeM_read_waveform_sized(handle, channel, *volts, *times, TRANSFER_TYPE, capacity, points);
        if (status != VQSCOPE_ERROR_CAPACITY) {
            TRY(status);
            return 0;
        }
        double *v = realloc(*volts, *points * sizeof **volts);
        if (!v) return 1;
        *volts = v;
        double *t = realloc(*times, *points * sizeof **times);
        if (!t) return 1;
        *times = t;
        capacity = *points;
    }
    fprintf(stderr, "the record kept growing while it was read\n");
    return 1;
}

static void summary(const char *name, const double *volts, uint32_t n) {
    if (n == 0) {
        printf("%s  no points\n", name);
        return;
    }
    double lo = volts[0], hi = volts[0];
    for (uint32_t i = 1; i < n; ++i) {
        if (volts[i] < lo) lo = volts[i];
        if (volts[i] > hi) hi = volts[i];
    }
    printf("%s  %u points, min %.3f V, max %.3f V, peak-to-peak %.3f V\n", name, n, lo, hi, hi - lo);
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    const char *path = argc > 2 ? argv[2] : "waveforms.csv";
    int handle = 0;
    const int simulated = vqscopeM_initialize(resource, 1, 1, &handle);
    TRY(simulated);

    /* 1000 points over 2 us: 2 ns between points (500 MS/s). */
    TRY(vqscopeM_single_horizontal_points(handle, POINTS));
    TRY(vqscopeM_single_horizontal_time(handle, SPAN));
    double interval = 0;
    TRY(vqscopeM_horizontal_interval_query(handle, &interval));
    printf("timebase  %g s per point\n", interval);

    if (simulated == VQSCOPE_SIMULATED && load_test_signals(handle, interval)) return 1;

    /* One acquisition, waiting at most 5 s for it to finish (the simulator returns at once). */
    TRY(vqscopeM_capture_waveform(handle, 5));
    int complete = 0;
    TRY(vqscopeM_capture_complete_query(handle, &complete));
    if (!complete) {
        fprintf(stderr, "no trigger within 5 s\n");
        return 1;
    }

    uint32_t n1 = 0, n2 = 0;
    double *v1 = NULL, *t1 = NULL, *v2 = NULL, *t2 = NULL;
    int failed = read_channel(handle, VQSCOPE_CHANNEL_INP1, &n1, &v1, &t1) ||
                 read_channel(handle, VQSCOPE_CHANNEL_INP2, &n2, &v2, &t2);
    vqscopeM_close(handle);
    if (!failed) {
        summary("INP1", v1, n1);
        summary("INP2", v2, n2);
        /* Both inputs share one timebase, so one time column serves both. */
        FILE *csv = fopen(path, "w");
        if (!csv) {
            perror(path);
            failed = 1;
        } else {
            const uint32_t rows = n1 < n2 ? n1 : n2;
            fprintf(csv, "time_s,INP1_V,INP2_V\n");
            for (uint32_t i = 0; i < rows; ++i) fprintf(csv, "%.9g,%.6f,%.6f\n", t1[i], v1[i], v2[i]);
            failed = fclose(csv) != 0;
            printf("saved     %u rows to %s (time in s, volts)\n", rows, path);
        }
    }
    free(v1);
    free(t1);
    free(v2);
    free(t2);
    return failed;
}

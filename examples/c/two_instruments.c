/* two_instruments.c - drive two instruments at once, one thread each.
 *
 *   two_instruments [RESOURCE1 [RESOURCE2]]   (defaults "SIM VQ7312 VXI", "SIM VQ7311 LAN")
 *
 * The driver is safe to call from several threads: each call holds its instrument's session
 * from its first to its last I/O operation, so two threads never get each other's replies,
 * and calls on two different cards never wait for each other. Each thread here loads its own
 * test signal into a reference channel, reads it back 200 times and checks every read.
 *
 * Simulated handles all share one simulated instrument, so the two threads use different
 * reference channels (REF1 and REF2) and leave the shared timebase alone. Opening resets the
 * simulator, so both are opened before either thread starts.
 *
 * Build: cc two_instruments.c $(pkg-config --cflags --libs vqscope) -lpthread -lm */
#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include <vqscope.h>

#define REAL64_VOLTS VQSCOPE_DATA_TYPE_REAL64
#define POINTS 1000
#define READS 200

struct worker {
    const char *resource;
    int handle;
    int channel;      /* where this thread keeps its signal */
    double amplitude; /* volts: tells the two threads' signals apart */
    /* results */
    char idn[VQSCOPE_TEXT_SIZE];
    int reads, wrong, status;
    double peak;
};

static void *drive(void *argument) {
    struct worker *w = argument;
    static const double pi = 3.14159265358979323846;
    double signal[POINTS], volts[POINTS], times[POINTS];
    for (int i = 0; i < POINTS; ++i) signal[i] = w->amplitude * sin(2 * pi * i / 100.0);

    w->status = vqscopeM_load_waveform(w->handle, w->channel, signal, 1, POINTS, 1, REAL64_VOLTS, 1e-9, 0.0, 1.0, 0.0);
    for (int n = 0; n < READS && w->status >= 0; ++n) {
        char idn[VQSCOPE_TEXT_SIZE] = "";
        w->status = vqscopeM_idn(w->handle, idn);
        /* The sized read never writes more than POINTS into the arrays. */
        uint32_t points = 0;
        if (w->status >= 0)
            w->status = vqscopeM_read_waveform_sized(w->handle, w->channel, volts, times, REAL64_VOLTS, POINTS, &points);
        if (w->status < 0) break;
        /* Each read must be this thread's record, and the identity this thread's instrument. */
        if (points != POINTS || memcmp(volts, signal, sizeof volts) != 0 || (n > 0 && strcmp(idn, w->idn) != 0)) ++w->wrong;
        strcpy(w->idn, idn);
        w->peak = 0;
        for (int i = 0; i < POINTS; ++i)
            if (fabs(volts[i]) > w->peak) w->peak = fabs(volts[i]);
        ++w->reads;
    }
    return NULL;
}

int main(int argc, char **argv) {
    struct worker workers[2] = {
        {.resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI", .channel = VQSCOPE_CHANNEL_REF1, .amplitude = 0.5},
        {.resource = argc > 2 ? argv[2] : "SIM VQ7311 LAN", .channel = VQSCOPE_CHANNEL_REF2, .amplitude = 0.25},
    };
    for (int i = 0; i < 2; ++i) {
        int status = vqscopeM_initialize(workers[i].resource, 1, 1, &workers[i].handle);
        if (status < 0) {
            fprintf(stderr, "open %s failed with status %d\n", workers[i].resource, status);
            return 1;
        }
    }

    pthread_t threads[2];
    for (int i = 0; i < 2; ++i)
        if (pthread_create(&threads[i], NULL, drive, &workers[i]) != 0) return 1;
    for (int i = 0; i < 2; ++i) pthread_join(threads[i], NULL);

    int failed = 0;
    for (int i = 0; i < 2; ++i) {
        const struct worker *w = &workers[i];
        char channel[VQSCOPE_TEXT_SIZE] = "";
        vqscopeM_channel_int_to_string(w->channel, channel);
        printf("thread %d  %-15s %s: %d reads of %s, peak %.3f V, %d wrong\n", i + 1, w->resource, w->idn, w->reads,
               channel, w->peak, w->wrong);
        if (w->status < 0) printf("thread %d  stopped with status %d\n", i + 1, w->status);
        failed |= w->status < 0 || w->wrong != 0;
        vqscopeM_close(w->handle);
    }
    return failed;
}

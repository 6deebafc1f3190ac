/* demo.c - a tour of the driver on the simulated four-input VXI instrument (or the resource
 * given as the first argument): identity, a timebase, a vertical range and an edge trigger read
 * back, the timebase stepped up and down with why each value moved, a sine loaded into a
 * reference channel and read back as volts with times, then reset and close. The examples in
 * examples/c take each of these further. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <vqscope.h>

#define CHECK(call)                                                          \
    do {                                                                     \
        int status_ = (call);                                                \
        if (status_ < 0) {                                                   \
            fprintf(stderr, "%s failed with status %d\n", #call, status_);   \
            return 1;                                                        \
        }                                                                    \
    } while (0)

static int identity(int handle, const char *resource) {
    char idn[VQSCOPE_TEXT_SIZE] = "";
    char revision[VQSCOPE_TEXT_SIZE] = "";
    int chassis = 0, inputs = 0, calc = 0, reference = 0;
    uint32_t model = 0;
    CHECK(vqscopeM_idn(handle, idn));
    CHECK(vqscopeM_chassis_type(handle, &chassis));
    CHECK(vqscopeM_num_of_chan(handle, &inputs, &calc, &reference));
    CHECK(vqscopeM_driver_rev(handle, revision));
    CHECK(vqscopeM_model(handle, &model));
    /* The chassis value's bytes, low byte first, spell the family. */
    char family[4] = {(char)(chassis & 0xff), (char)((chassis >> 8) & 0xff), (char)((chassis >> 16) & 0xff), 0};
    printf("resource        %s\n", resource);
    printf("handle          %d\n", handle);
    printf("identification  %s\n", idn);
    printf("chassis         %s (0x%X)\n", family, (unsigned)chassis);
    printf("channels        %d inputs, %d calc, %d reference\n", inputs, calc, reference);
    printf("driver          %s\n", revision);
    printf("model code      0x%08X\n", (unsigned)model);
    return 0;
}

static int setup(int handle) {
    uint32_t points = 0;
    double time = 0, rate = 0, range = 0, offset = 0, level = 0;
    int source = 0, slope = 0, type = 0;
    CHECK(vqscopeM_single_horizontal_points(handle, 2000));
    CHECK(vqscopeM_single_horizontal_time(handle, 10e-6));
    CHECK(vqscopeM_single_horizontal_points_query(handle, &points));
    CHECK(vqscopeM_single_horizontal_time_query(handle, &time));
    CHECK(vqscopeM_horizontal_sample_rate_query(handle, &rate));
    printf("timebase        %u points over %g s at %g samples/s\n", points, time, rate);

    CHECK(vqscopeM_single_input_range(handle, VQSCOPE_CHANNEL_INP1, 2.0));
    CHECK(vqscopeM_single_input_offset(handle, VQSCOPE_CHANNEL_INP1, 0.1));
    CHECK(vqscopeM_single_input_range_query(handle, VQSCOPE_CHANNEL_INP1, &range));
    CHECK(vqscopeM_single_input_offset_query(handle, VQSCOPE_CHANNEL_INP1, &offset));
    printf("INP1            range %g V peak-to-peak, offset %g V\n", range, offset);

    CHECK(vqscopeM_single_trigger_type(handle, VQSCOPE_TRIGGER_TYPE_EDGE));
    CHECK(vqscopeM_single_trigger_source(handle, VQSCOPE_TRIGGER_SOURCE_INP1));
    CHECK(vqscopeM_single_trigger_level(handle, VQSCOPE_TRIGGER_SOURCE_INP1, 0.25));
    CHECK(vqscopeM_single_trigger_slope(handle, VQSCOPE_TRIGGER_SLOPE_POSITIVE));
    CHECK(vqscopeM_single_trigger_type_query(handle, &type));
    CHECK(vqscopeM_single_trigger_source_query(handle, &source));
    CHECK(vqscopeM_single_trigger_level_query(handle, source, &level));
    CHECK(vqscopeM_single_trigger_slope_query(handle, &slope));
    char name[VQSCOPE_TEXT_SIZE] = "";
    CHECK(vqscopeM_trigger_source_int_to_string(source, name));
    printf("trigger         type %s, source %s, level %g V, slope %s\n", type == VQSCOPE_TRIGGER_TYPE_EDGE ? "EDGE" : "other",
           name, level, slope == VQSCOPE_TRIGGER_SLOPE_NEGATIVE ? "falling" : "rising");
    return 0;
}

/* Each step asks for the next sample rate; the instrument keeps only rates of its ladder, and
 * the record time and point count follow the rate it keeps. */
static int step_timebase(int handle) {
    const int steps[] = {1, 1, -1, -1, -1};
    uint32_t series = 0; /* 0 starts a series of steps; each step hands back the next value */
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        uint32_t points = 0, after = 0;
        int flags = 0;
        double rate = 0, asked = 0, now = 0, span = 0;
        CHECK(vqscopeM_single_horizontal_points_query(handle, &points));
        CHECK(vqscopeM_horizontal_sample_rate_query(handle, &rate));
        CHECK(vqscopeM_horizontal_next_sample_rate(handle, &rate, steps[i], &asked));
        CHECK(vqscopeM_horizontal_range_increment(handle, steps[i], points, &series, &flags));
        CHECK(vqscopeM_horizontal_sample_rate_query(handle, &now));
        CHECK(vqscopeM_single_horizontal_points_query(handle, &after));
        CHECK(vqscopeM_single_horizontal_time_query(handle, &span));
        printf("step %+d         %g samples/s, %u points over %g s\n", steps[i], now, after, span);
        if (vqscopeM_float_match(asked, now))
            printf("  why           one ladder step from %g; %s %u points, so the record time is %g s\n", rate,
                   after == points ? "the record keeps its" : "the record now has", after, span);
        else
            printf("  why           %g asked is off the ladder; the record time %u / %g = %g s is kept at the nearest"
                   " rate, %g, so %u points\n", asked, points, asked, span, now, after);
    }
    return 0;
}

static int waveform(int handle) {
    enum { N = 1000 };
    static double sine[N], volts[N], times[N];
    for (int i = 0; i < N; ++i) sine[i] = 0.8 * sin(2.0 * 3.14159265358979 * i / 250.0);
    /* REF1: kind 1, attribute 1 (a plain record), 64-bit volts, 1 ns per point. */
    CHECK(vqscopeM_load_waveform(handle, VQSCOPE_CHANNEL_REF1, sine, 1, N, 1, VQSCOPE_DATA_TYPE_REAL64, 1e-9, 0.0, 1.0,
                                 0.0));
    uint32_t points = 0; /* the sized read never writes more than N points */
    CHECK(vqscopeM_read_waveform_sized(handle, VQSCOPE_CHANNEL_REF1, volts, times, VQSCOPE_DATA_TYPE_REAL64, N, &points));
    double lo = volts[0], hi = volts[0];
    for (int i = 1; i < N; ++i) {
        if (volts[i] < lo) lo = volts[i];
        if (volts[i] > hi) hi = volts[i];
    }
    printf("REF1 waveform   %u points, min %.3f V, max %.3f V, times %g %g %g ... s\n", points, lo, hi, times[0],
           times[1], times[2]);
    return 0;
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    int handle = 0;
    CHECK(vqscopeM_initialize(resource, 1, 1, &handle));
    if (identity(handle, resource) || setup(handle) || step_timebase(handle) || waveform(handle)) return 1;
    CHECK(vqscopeM_reset(handle));
    printf("reset           done\n");
    CHECK(vqscopeM_close(handle));
    printf("closed\n");
    return 0;
}

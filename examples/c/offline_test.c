/* offline_test.c - a whole measurement program that runs without a card: set up, capture,
 * measure, and a pass/fail limit test on what was measured.
 *
 *   offline_test [RESOURCE]      (default "SIM VQ7312 VXI")
 *
 * On a card, INP1 measures what is connected to it. On the simulated instrument the program
 * first gives INP1 a test signal, a 1 MHz sine of 2 V peak to peak with 10 mV RMS of noise,
 * and asks for measurements computed from the record (vqscopeM_sim_signal, vqscopeM_sim_noise
 * and vqscopeM_sim_measurements, extensions for simulated handles); everything after that is
 * what the program would do on the card. The record is 10,000 points at 500 MS/s (20 us), the
 * trigger in its middle on INP1's rise through 0 V.
 *
 * Two limit tests run on CALC1: the peak-to-peak voltage against 1.9 V to 2.2 V, which the
 * sine passes, and the frequency against 1.05 MHz to 1.10 MHz, which it fails.
 *
 * Build: cc offline_test.c $(pkg-config --cflags --libs vqscope) */
#include <stdio.h>

#include <vqscope.h>

#define INP1 VQSCOPE_CHANNEL_INP1
#define CALC1 VQSCOPE_CHANNEL_CALC1

/* Every call returns a status; a negative one is reported with its text. */
static int failed(int status, const char *call) {
    if (status >= 0) return 0;
    char text[VQSCOPE_TEXT_SIZE];
    vqscopeM_status_text(status, text, (int)sizeof text);
    fprintf(stderr, "%s failed with status %d: %s\n", call, status, text);
    return 1;
}

#define TRY(call)                                \
    do {                                         \
        if (failed((call), #call)) return 1;     \
    } while (0)

/* One limit test of a measurement of INP1 on CALC1 (limits in the measurement's unit, printed
 * divided by @p scale); prints its verdict. */
static int limit_test(int handle, int measurement, const char *what, double lower, double upper,
                      double scale, const char *unit) {
    TRY(vqscopeM_calculate_limit_test(handle, CALC1, INP1, measurement, lower, upper, 1));
    int fail = -1;
    TRY(vqscopeM_calculate_limit_test_fail(handle, CALC1, &fail));
    printf("limit %-12s %g %s .. %g %s: %s\n", what, lower / scale, unit, upper / scale, unit,
           fail ? "FAIL" : "PASS");
    return 0;
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    int handle = 0;
    const int opened = vqscopeM_initialize(resource, 1, 1, &handle);
    TRY(opened);

    /* Set up: 10,000 points at the reset's 500 MS/s, the trigger in the middle of the record,
     * INP1 DC coupled with a 4 V range, an edge trigger on INP1 rising through 0 V. */
    TRY(vqscopeM_single_horizontal_points(handle, 10000));
    TRY(vqscopeM_single_horizontal_offset_time(handle, 10e-6));
    TRY(vqscopeM_single_input_range(handle, INP1, 4.0));
    TRY(vqscopeM_single_input_offset(handle, INP1, 0.0));
    TRY(vqscopeM_single_input_coupling(handle, INP1, VQSCOPE_COUPLING_DC));
    TRY(vqscopeM_single_trigger_source(handle, VQSCOPE_TRIGGER_SOURCE_INP1));
    TRY(vqscopeM_single_trigger_level(handle, VQSCOPE_TRIGGER_SOURCE_INP1, 0.0));
    TRY(vqscopeM_single_trigger_slope(handle, VQSCOPE_TRIGGER_SLOPE_POSITIVE));

    if (opened == VQSCOPE_SIMULATED) {
        /* What a card would see on INP1; the seed makes every run the same. */
        TRY(vqscopeM_sim_signal(handle, INP1, VQSCOPE_SIM_SIGNAL_SINE, 2.0, 1e6, 0.0));
        TRY(vqscopeM_sim_noise(handle, 0.01, 1));
        TRY(vqscopeM_sim_measurements(handle, VQSCOPE_SIM_MEASUREMENTS_COMPUTED));
    }

    /* Capture: start an acquisition and wait for it, at most 5 s. */
    TRY(vqscopeM_capture_waveform(handle, 5));

    /* The record in volts, bounded by this array. */
    static double volts[10000];
    uint32_t points = 0;
    TRY(vqscopeM_read_waveform_sized(handle, INP1, volts, NULL, VQSCOPE_DATA_TYPE_REAL64, 10000, &points));
    double lowest = volts[0], highest = volts[0];
    for (uint32_t i = 1; i < points; ++i) {
        if (volts[i] < lowest) lowest = volts[i];
        if (volts[i] > highest) highest = volts[i];
    }
    printf("record         %u points, %.3f V .. %.3f V\n", (unsigned)points, lowest, highest);

    /* Measure. */
    double ptp = 0, frequency = 0, rms = 0, rise = 0;
    TRY(vqscopeM_measure_immediate(handle, VQSCOPE_MEASUREMENT_PTP, INP1, &ptp));
    TRY(vqscopeM_measure_immediate(handle, VQSCOPE_MEASUREMENT_FREQ, INP1, &frequency));
    TRY(vqscopeM_measure_immediate(handle, VQSCOPE_MEASUREMENT_AC, INP1, &rms));
    TRY(vqscopeM_measure_immediate(handle, VQSCOPE_MEASUREMENT_RTIM, INP1, &rise));
    printf("peak-to-peak   %.3f V\n", ptp);
    printf("frequency      %.4f MHz\n", frequency / 1e6);
    printf("AC RMS         %.3f V\n", rms);
    printf("rise time      %.0f ns\n", rise * 1e9);

    /* Limit tests: PASS or FAIL from the instrument's own verdict. */
    if (limit_test(handle, VQSCOPE_MEASUREMENT_PTP, "peak-to-peak", 1.9, 2.2, 1.0, "V")) return 1;
    if (limit_test(handle, VQSCOPE_MEASUREMENT_FREQ, "frequency", 1.05e6, 1.10e6, 1e6, "MHz")) return 1;
    return vqscopeM_close(handle) < 0;
}

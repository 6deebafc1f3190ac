/* limit_test.c - a pass/fail limit test on a measurement, with its report.
 *
 *   limit_test [RESOURCE]      (default "SIM VQ7312 VXI")
 *
 * A calc channel (CALC1 here) runs the test: it takes a measurement of a source channel and
 * compares it with a lower and an upper limit. This program tests the peak-to-peak voltage of
 * INP1 twice: against 1.5 V to 1.7 V, then against tighter limits, 1.5 V to 1.55 V.
 *
 * The simulated instrument measures nothing: its results come from its result table, which a
 * reset fills with zeros. On a simulator the program writes 1.6 V there first, the
 * peak-to-peak voltage of the 0.8 V sine a card would see, so the first test passes and the
 * second fails.
 *
 * Build: cc limit_test.c $(pkg-config --cflags --libs vqscope) */
#include <stdio.h>

#include <vqscope.h>
#include <vqscopesim.h> /* the simulator's result table; not needed for a card */

/* Short names for the channels used here. */
#define INP1 VQSCOPE_CHANNEL_INP1
#define CALC1 VQSCOPE_CHANNEL_CALC1

#define TRY(call)                                                          \
    do {                                                                   \
        int status_ = (call);                                              \
        if (status_ < 0) {                                                 \
            fprintf(stderr, "%s failed with status %d\n", #call, status_); \
            return 1;                                                      \
        }                                                                  \
    } while (0)

static int run_test(int handle, double lower, double upper) {
    /* Source, measurement, limits (in the measurement's unit, volts here) and limit number 1. */
    TRY(vqscopeM_calculate_limit_test(handle, CALC1, INP1, VQSCOPE_MEASUREMENT_PTP, lower, upper, 1));
    TRY(vqscopeM_calculate_limit_test_clear(handle, CALC1)); /* start the counts from zero */

    int failed = -1;
    unsigned tested = 0, failures = 0;
    double stat[5] = {0};
    TRY(vqscopeM_calculate_limit_test_fail(handle, CALC1, &failed));
    TRY(vqscopeM_calculate_limit_test_report(handle, CALC1, &tested, &failures, &stat[0], &stat[1], &stat[2],
                                             &stat[3], &stat[4]));
    printf("limits %.2f V .. %.2f V: %s\n", lower, upper, failed ? "FAIL" : "PASS");
    /* The five statistics are the instrument's, in its order; the first is the last value. */
    printf("  report: %u tested, %u failed, statistics %g %g %g %g %g\n", tested, failures, stat[0], stat[1], stat[2],
           stat[3], stat[4]);
    return 0;
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    int handle = 0;
    const int simulated = vqscopeM_initialize(resource, 1, 1, &handle);
    TRY(simulated);

    if (simulated == VQSCOPE_SIMULATED) {
        /* Shared by every simulated handle: written while holding the session. */
        int locked = 0;
        TRY(vqscopeM_lock_session(handle, &locked));
        vqscopesim_channel_measurements[INP1][VQSCOPE_MEASUREMENT_PTP] = 1.6;
        TRY(vqscopeM_unlock_session(handle, &locked));
    }

    /* Read the test's settings back as the instrument holds them. */
    if (run_test(handle, 1.5, 1.7)) return 1;
    int source = -1, measurement = -1, number = -1;
    double lower = 0, upper = 0;
    TRY(vqscopeM_calculate_limit_test_query(handle, CALC1, &source, &measurement, &lower, &upper, &number));
    char source_name[VQSCOPE_TEXT_SIZE] = "?", keyword[VQSCOPE_TEXT_SIZE] = "?";
    vqscopeM_channel_int_to_string(source, source_name);
    vqscopeM_measurement_int_to_string(measurement, keyword);
    printf("  set up: CALC1 tests %s of %s between %g V and %g V, limit number %d\n", keyword, source_name, lower,
           upper, number);

    if (run_test(handle, 1.5, 1.55)) return 1;
    return vqscopeM_close(handle) < 0;
}

/* measurements.c - take one measurement now, then set up a measurement list and read all of its
 * results in one report.
 *
 *   measurements [RESOURCE]      (default "SIM VQ7312 VXI")
 *
 * A card measures the signal on its inputs. The simulated instrument measures nothing: every
 * result it reports comes from its result table (vqscopesim_channel_measurements, one row per
 * channel, one column per measurement code), which a reset fills with zeros. So on a simulator
 * this program first writes into that table what a card would measure on a 1 MHz sine of
 * 0.8 V amplitude on INP1 and a 1 MHz square wave of +-0.4 V on INP2; otherwise every result
 * below would read 0.
 *
 * Build: cc measurements.c $(pkg-config --cflags --libs vqscope) */
#include <stdio.h>

#include <vqscope.h>
#include <vqscopesim.h> /* the simulator's result table; not needed for a card */

/* Short names for the channels used here. */
#define INP1 VQSCOPE_CHANNEL_INP1
#define INP2 VQSCOPE_CHANNEL_INP2

#define TRY(call)                                                          \
    do {                                                                   \
        int status_ = (call);                                              \
        if (status_ < 0) {                                                 \
            fprintf(stderr, "%s failed with status %d\n", #call, status_); \
            return 1;                                                      \
        }                                                                  \
    } while (0)

/* What a card would measure on the two test signals. */
static const struct {
    int channel, measurement;
    double value;
    const char *unit;
} expected[] = {
    {INP1, VQSCOPE_MEASUREMENT_PTP, 1.6, "V"},  {INP1, VQSCOPE_MEASUREMENT_FREQ, 1e6, "Hz"},
    {INP1, VQSCOPE_MEASUREMENT_CRMS, 0.565685, "V"}, /* cycle RMS: 0.8 V / sqrt(2) */
    {INP1, VQSCOPE_MEASUREMENT_PER, 1e-6, "s"}, {INP2, VQSCOPE_MEASUREMENT_PTP, 0.8, "V"},
    {INP2, VQSCOPE_MEASUREMENT_HIGH, 0.4, "V"}, {INP2, VQSCOPE_MEASUREMENT_LOW, -0.4, "V"},
    {INP2, VQSCOPE_MEASUREMENT_PDUT, 50.0, "%"}, /* positive duty cycle */
};
enum { EXPECTED = sizeof expected / sizeof expected[0] };

static int fill_result_table(int handle) {
    /* The table belongs to the one simulated instrument every simulated handle shares: hold
     * the session while writing it, so no other thread's call reads it half written. */
    int locked = 0;
    TRY(vqscopeM_lock_session(handle, &locked));
    for (int i = 0; i < EXPECTED; ++i)
        vqscopesim_channel_measurements[expected[i].channel][expected[i].measurement] = expected[i].value;
    TRY(vqscopeM_unlock_session(handle, &locked));
    return 0;
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    int handle = 0;
    const int simulated = vqscopeM_initialize(resource, 1, 1, &handle);
    TRY(simulated);
    if (simulated == VQSCOPE_SIMULATED && fill_result_table(handle)) return 1;

    /* Measure over the whole record, with levels relative to the signal (10/50/90 %). */
    TRY(vqscopeM_measure_method(handle, VQSCOPE_MEASURE_METHOD_ALL, VQSCOPE_MEASURE_GATE_TIME, 0, 0, 1));
    TRY(vqscopeM_measure_reference(handle, VQSCOPE_MEASURE_REFERENCE_RELATIVE, 10, 50, 90));

    /* One value, now: the instrument measures and replies. */
    double ptp = 0;
    TRY(vqscopeM_measure_immediate(handle, VQSCOPE_MEASUREMENT_PTP, INP1, &ptp));
    printf("immediate  INP1 PTP  = %g V (peak-to-peak)\n", ptp);

    /* A list gathers up to eight measurements that one report returns together, cheaper than
     * eight queries. List 0, entries 0-7; switch the list on, or its report is all zeros. */
    const int list = 0;
    TRY(vqscopeM_measure_list_clear(handle, list));
    for (int i = 0; i < EXPECTED; ++i)
        TRY(vqscopeM_measure_list_measurement(handle, list, (unsigned)i, expected[i].channel, expected[i].measurement));
    TRY(vqscopeM_measure_list_enable(handle, list, 1));
    double report[VQSCOPE_MEASURE_LIST_ENTRIES];
    uint16_t status[VQSCOPE_MEASURE_LIST_ENTRIES];
    TRY(vqscopeM_measure_list_report_status(handle, list, report, status));

    /* Read the entries back, so each result is printed with the measurement really set there. */
    for (unsigned i = 0; i < EXPECTED; ++i) {
        int channel = -1, code = -1;
        char channel_name[VQSCOPE_TEXT_SIZE] = "?", keyword[VQSCOPE_TEXT_SIZE] = "?";
        TRY(vqscopeM_measure_list_measurement_query(handle, list, i, &channel, &code));
        vqscopeM_channel_int_to_string(channel, channel_name);
        vqscopeM_measurement_int_to_string(code, keyword);
        printf("list %u.%u   %-4s %-5s= %g %s%s\n", (unsigned)list, i, channel_name, keyword, report[i],
               expected[i].unit, status[i] ? "  (not valid)" : "");
    }
    return vqscopeM_close(handle) < 0;
}

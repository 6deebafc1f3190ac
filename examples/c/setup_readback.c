/* setup_readback.c - set up the timebase, every input and an edge trigger, then read each
 * setting back from the instrument.
 *
 *   setup_readback [RESOURCE]        (default "SIM VQ7312 VXI")
 *
 * Read settings back rather than trusting what was asked for: an instrument rounds a record
 * time onto its sample-rate ladder and a range onto its range steps, so the value in force can
 * differ from the one requested.
 *
 * Build: cc setup_readback.c $(pkg-config --cflags --libs vqscope) */
#include <stdio.h>

#include <vqscope.h>

#define TRY(call)                                                          \
    do {                                                                   \
        int status_ = (call);                                              \
        if (status_ < 0) {                                                 \
            fprintf(stderr, "%s failed with status %d\n", #call, status_); \
            return 1;                                                      \
        }                                                                  \
    } while (0)

static int timebase(int handle) {
    /* 2000 points over 10 us asks for 200 MS/s; the instrument picks the ladder rate nearest
     * to that and lets the point count follow, so read both back. */
    TRY(vqscopeM_single_horizontal_points(handle, 2000));
    TRY(vqscopeM_single_horizontal_time(handle, 10e-6));
    TRY(vqscopeM_single_horizontal_offset_time(handle, 0.0)); /* trigger at the record start */
    uint32_t points = 0;
    double span = 0, rate = 0, offset = 0;
    TRY(vqscopeM_single_horizontal_points_query(handle, &points));
    TRY(vqscopeM_single_horizontal_time_query(handle, &span));
    TRY(vqscopeM_horizontal_sample_rate_query(handle, &rate));
    TRY(vqscopeM_single_horizontal_offset_time_query(handle, &offset));
    printf("timebase  asked 2000 points over 1e-05 s\n");
    printf("timebase  got   %u points over %g s, %g samples/s, offset %g s\n", points, span, rate, offset);
    return 0;
}

static int inputs(int handle, int count) {
    for (int input = VQSCOPE_CHANNEL_INP1; input < count; ++input) { /* inputs are channels 0-3 */
        /* Range is full scale, volts peak to peak; the offset moves the window's centre. Each
         * input gets its own offset here so the read-back shows which input answered. */
        const double range = 2.0, offset = 0.1 * input;
        TRY(vqscopeM_single_input_range(handle, input, range));
        TRY(vqscopeM_single_input_offset(handle, input, offset));
        TRY(vqscopeM_single_input_coupling(handle, input, VQSCOPE_COUPLING_DC));
        TRY(vqscopeM_single_input_impedance(handle, input, 50.0)); /* ohms */

        double got_range = 0, got_offset = 0, impedance = 0;
        int coupling = -1;
        TRY(vqscopeM_single_input_range_query(handle, input, &got_range));
        TRY(vqscopeM_single_input_offset_query(handle, input, &got_offset));
        TRY(vqscopeM_single_input_coupling_query(handle, input, &coupling));
        TRY(vqscopeM_single_input_impedance_query(handle, input, &impedance));
        char name[VQSCOPE_TEXT_SIZE] = "";
        TRY(vqscopeM_channel_int_to_string(input, name));
        printf("%-8s  range %g V peak-to-peak, offset %g V, %s coupled, %g ohm\n", name, got_range, got_offset,
               coupling == VQSCOPE_COUPLING_DC ? "DC" : "AC", impedance);
    }
    return 0;
}

static int edge_trigger(int handle) {
    /* Trigger sources have their own codes: INP1 as a source is not INP1 as a channel. */
    const int source = VQSCOPE_TRIGGER_SOURCE_INP1;
    TRY(vqscopeM_single_trigger_type(handle, VQSCOPE_TRIGGER_TYPE_EDGE));
    TRY(vqscopeM_single_trigger_source(handle, source));
    TRY(vqscopeM_single_trigger_level(handle, source, 0.25)); /* volts, per source */
    TRY(vqscopeM_single_trigger_slope(handle, VQSCOPE_TRIGGER_SLOPE_POSITIVE));

    int type = -1, got_source = -1, slope = -1;
    double level = 0;
    TRY(vqscopeM_single_trigger_type_query(handle, &type));
    TRY(vqscopeM_single_trigger_source_query(handle, &got_source));
    TRY(vqscopeM_single_trigger_level_query(handle, got_source, &level));
    TRY(vqscopeM_single_trigger_slope_query(handle, &slope));
    char name[VQSCOPE_TEXT_SIZE] = "";
    TRY(vqscopeM_trigger_source_int_to_string(got_source, name));
    printf("trigger   %s on %s at %g V, %s edge\n", type == VQSCOPE_TRIGGER_TYPE_EDGE ? "EDGE" : "other type", name,
           level, slope == VQSCOPE_TRIGGER_SLOPE_NEGATIVE ? "falling" : "rising");
    return 0;
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    int handle = 0;
    TRY(vqscopeM_initialize(resource, 1, 1, &handle));
    /* Two- and four-input cards exist: ask, rather than assume four. */
    int count = 0, calc = 0, reference = 0;
    int status = vqscopeM_num_of_chan(handle, &count, &calc, &reference);
    if (status < 0) {
        fprintf(stderr, "vqscopeM_num_of_chan failed with status %d\n", status);
    } else {
        printf("%s: %d inputs\n", resource, count);
        status = timebase(handle) || inputs(handle, count) || edge_trigger(handle) ? -1 : 0;
    }
    vqscopeM_close(handle);
    return status < 0 ? 1 : 0;
}

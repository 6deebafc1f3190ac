/* errors_selftest.c - run the self test, read the instrument's error queue, and tell the
 * driver's own refusals apart from the instrument's errors.
 *
 *   errors_selftest [RESOURCE]      (default "SIM VQ7312 VXI")
 *
 * Two kinds of error reach a program. The driver refuses a bad argument before anything is
 * sent and returns a negative status (-220: a code outside its table). The instrument keeps its
 * own queue of errors ("SYST:ERR?") that no status shows: read it after a sequence of settings.
 * The simulated instrument never has an error and its self test always passes.
 *
 * Build: cc errors_selftest.c $(pkg-config --cflags --libs vqscope) */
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

/* Room for the queue; a longer one is reported and read no further. */
#define QUEUE_CAPACITY 32

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    int handle = 0;
    TRY(vqscopeM_initialize(resource, 1, 1, &handle));

    /* "*TST?": 0 passed, anything else a failure code of the instrument. */
    int result = -1;
    TRY(vqscopeM_self_test(handle, &result));
    printf("self test        %s (result %d)\n", result == 0 ? "passed" : "FAILED", result);

    /* Each part has its own report line. The second submodule exists only on cards with more
     * than two inputs; a two-input card answers that selection is invalid. */
    const struct {
        int selector;
        const char *name;
    } parts[] = {{VQSCOPE_TEST_BASIC, "basic"}, {VQSCOPE_TEST_SUBMODULE1, "submodule 1"},
                 {VQSCOPE_TEST_SUBMODULE2, "submodule 2"}};
    int inputs = 0, calc = 0, reference = 0;
    TRY(vqscopeM_num_of_chan(handle, &inputs, &calc, &reference));
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
        char text[VQSCOPE_TEXT_SIZE] = "";
        int count = 0;
        TRY(vqscopeM_test_report(handle, parts[i].selector, text));
        TRY(vqscopeM_test_count(handle, parts[i].selector, &count));
        if (parts[i].selector == VQSCOPE_TEST_SUBMODULE2 && inputs <= 2)
            printf("test %-11s not fitted (%d inputs)\n", parts[i].name, inputs);
        else
            printf("test %-11s %d tests, report \"%s\"\n", parts[i].name, count, text);
    }

    /* A refusal by the driver: trigger source 42 is outside the table 0-18. Nothing is sent,
     * so the instrument's queue knows nothing about it. */
    int status = vqscopeM_single_trigger_source(handle, 42);
    printf("trigger source 42 refused by the driver, status %d%s\n", status,
           status == VQSCOPE_ERROR_OUT_OF_RANGE ? " (argument outside its table)" : "");

    /* The instrument's queue, oldest first; reading it empties it. The sized read never writes
     * more codes than the array holds: a longer queue returns VQSCOPE_ERROR_CAPACITY with its
     * count and leaves the queue as it was. */
    int count = 0, codes[QUEUE_CAPACITY];
    status = vqscopeM_errors_sized(handle, QUEUE_CAPACITY, &count, codes);
    if (status == VQSCOPE_ERROR_CAPACITY) {
        printf("error queue      %d entries, more than the %d this program reads\n", count, QUEUE_CAPACITY);
        count = 0;
    } else {
        TRY(status);
    }
    if (count == 0 && status != VQSCOPE_ERROR_CAPACITY) printf("error queue      empty\n");
    for (int i = 0; i < count; ++i) printf("error queue      %d\n", codes[i]);
    char report[VQSCOPE_TEXT_SIZE] = "";
    TRY(vqscopeM_error_report(handle, report));
    printf("error report     \"%s\"\n", report);
    return vqscopeM_close(handle) < 0;
}

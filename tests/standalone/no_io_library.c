/* Runs without the I/O library: simulated instruments work, hardware opens fail cleanly. */
#include <stdio.h>
#include <string.h>

#include <vqscope.h>

static int failures = 0;
/* The do-while makes the macro a single statement. A failed check is counted and the run goes on,
   so one run reports every failure. */
#define CHECK(cond)                                                        \
    do {                                                                   \
        if (!(cond)) {                                                     \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                    \
        }                                                                  \
    } while (0)

int main(void) {
    /* 77 is neither expected result, so both 5 and 0 prove that the call wrote the handle. */
    int handle = 77;
    CHECK(vqscopeM_initialize("SIM VQ7312 VXI", 1, 1, &handle) == 1);
    CHECK(handle == 5);
    char idn[VQSCOPE_TEXT_SIZE] = "";
    CHECK(vqscopeM_idn(handle, idn) == 0);
    CHECK(strcmp(idn, "VQAR,VQ7312VXI,SIMULATION") == 0);

    handle = 77;
    /* A failed open answers -1 and sets the handle to 0. */
    CHECK(vqscopeM_initialize("PXI0::1::INSTR", 1, 1, &handle) == -1);
    CHECK(handle == 0);
    uint32_t model = 5;
    /* Unlike the calls below, the model query accepts an unknown handle: status 0 and model 0. */
    CHECK(vqscopeM_model(1000, &model) == 0);
    CHECK(model == 0);
    CHECK(vqscopeM_reset(1000) < 0);
    CHECK(vqscopeM_idn(1000, idn) < 0);
    CHECK(vqscopeM_close(1000) < 0);
    char resource[VQSCOPE_TEXT_SIZE] = "";
    uint16_t type = 0;
    CHECK(vqscopeM_card(resource, &type, 1) == -1);
    if (failures == 0) printf("ok\n");
    return failures ? 1 : 0;
}

/* A C99 program built against an installed driver: the simulated instrument, the named codes,
 * the sized read and the simulator's records through <vqscopesim.h>. */
#include <stdio.h>
#include <string.h>
#include <vqscope.h>
#include <vqscopesim.h>

int main(void) {
    int h = -1;
    char idn[VQSCOPE_TEXT_SIZE];
    const double wave[4] = {0.5, -0.5, 0.25, 0.0};
    double volts[4] = {0.0, 0.0, 0.0, 0.0};
    uint32_t points = 0;
    if (vqscopeM_initialize("SIM VQ7312 VXI", 1, 1, &h) != 1) return 1;
    if (vqscopeM_idn(h, idn) != 0 || strcmp(idn, "VQAR,VQ7312VXI,SIMULATION") != 0) return 2;
    if (vqscopeM_load_waveform(h, VQSCOPE_CHANNEL_REF1, wave, 1, 4, 1, VQSCOPE_DATA_TYPE_REAL64, 1e-9, 0.0, 1.0,
                               0.0) != 0)
        return 3;
    if (vqscopesim_channel_preamble[VQSCOPE_CHANNEL_REF1].points != 4) return 4;
    if (vqscopeM_read_waveform_sized(h, VQSCOPE_CHANNEL_REF1, volts, NULL, VQSCOPE_DATA_TYPE_REAL64, 2, &points) !=
            VQSCOPE_ERROR_CAPACITY || points != 4 || volts[0] != 0.0)
        return 5;
    if (vqscopeM_read_waveform_sized(h, VQSCOPE_CHANNEL_REF1, volts, NULL, VQSCOPE_DATA_TYPE_REAL64, 4, &points) != 0 ||
        volts[1] != -0.5)
        return 6;
    printf("c ok %s\n", idn);
    return vqscopeM_close(h);
}

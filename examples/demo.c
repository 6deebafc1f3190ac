/* demo.c - opens a simulated four-input VXI instrument (or the resource given as the first
 * argument), prints what it is, resets it and closes it. */
#include <stdio.h>

#include <vqscope.h>

static int check(const char *what, int status) {
    if (status < 0) fprintf(stderr, "%s failed with status %d\n", what, status);
    return status < 0;
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    int handle = 0;
    if (check("vqscopeM_initialize", vqscopeM_initialize(resource, 1, 1, &handle))) return 1;

    char idn[VQSCOPE_TEXT_SIZE] = "";
    char revision[VQSCOPE_TEXT_SIZE] = "";
    int chassis = 0, inputs = 0, calc = 0, reference = 0;
    uint32_t model = 0;
    if (check("vqscopeM_idn", vqscopeM_idn(handle, idn)) ||
        check("vqscopeM_chassis_type", vqscopeM_chassis_type(handle, &chassis)) ||
        check("vqscopeM_num_of_chan", vqscopeM_num_of_chan(handle, &inputs, &calc, &reference)) ||
        check("vqscopeM_driver_rev", vqscopeM_driver_rev(handle, revision)) ||
        check("vqscopeM_model", vqscopeM_model(handle, &model)))
        return 1;

    /* The chassis value's bytes, low byte first, spell the family. */
    char family[4] = {(char)(chassis & 0xff), (char)((chassis >> 8) & 0xff), (char)((chassis >> 16) & 0xff), 0};
    printf("resource        %s\n", resource);
    printf("handle          %d\n", handle);
    printf("identification  %s\n", idn);
    printf("chassis         %s (0x%X)\n", family, (unsigned)chassis);
    printf("channels        %d inputs, %d calc, %d reference\n", inputs, calc, reference);
    printf("driver          %s\n", revision);
    printf("model code      0x%08X\n", (unsigned)model);

    if (check("vqscopeM_reset", vqscopeM_reset(handle))) return 1;
    printf("reset           done\n");
    if (check("vqscopeM_close", vqscopeM_close(handle))) return 1;
    printf("closed\n");
    return 0;
}

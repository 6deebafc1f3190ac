/* open_identify.c - open an instrument, say what it is, close it.
 *
 *   open_identify [RESOURCE [MISSING_RESOURCE]]
 *
 * RESOURCE defaults to "SIM VQ7312 VXI", the simulated four-input VXI card; give your card's
 * resource string (for example "PXI0::3::INSTR") to run the same program on it. Before that the
 * program opens MISSING_RESOURCE (default "PXI0::99::INSTR"), where no card answers, to show
 * what a failed open looks like.
 *
 * Build: cc open_identify.c $(pkg-config --cflags --libs vqscope) */
#include <stdio.h>
#include <string.h>

#include <vqscope.h>

/* Every vqscope call returns a status: 0 or positive is success, negative a failure. The driver
 * names what a status means (its own codes, or one of the I/O library's). */
static const char *status_text(int status, char *text, int size) {
    if (vqscopeM_status_text(status, text, size) < 0) snprintf(text, (size_t)size, "status %d", status);
    return text;
}

static int failed(int status, const char *call) {
    if (status >= 0) return 0;
    char text[VQSCOPE_TEXT_SIZE];
    fprintf(stderr, "%s failed with status %d: %s\n", call, status, status_text(status, text, (int)sizeof text));
    return 1;
}

int main(int argc, char **argv) {
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    const char *missing = argc > 2 ? argv[2] : "PXI0::99::INSTR";
    int handle = 0;

    /* A failed open leaves no handle to close: check the status before anything else.
     * id_query 1 refuses an instrument that is not one of ours; reset 1 starts from defaults. */
    char text[VQSCOPE_TEXT_SIZE];
    int status = vqscopeM_initialize(missing, 1, 1, &handle);
    if (status < 0)
        printf("open %-22s failed, status %d: %s\n", missing, status, status_text(status, text, (int)sizeof text));
    else
        vqscopeM_close(handle); /* someone has a card there after all */

    status = vqscopeM_initialize(resource, 1, 1, &handle);
    if (status < 0) {
        printf("open %-22s failed, status %d: %s\n", resource, status, status_text(status, text, (int)sizeof text));
        return 1;
    }
    /* 1 (VQSCOPE_SIMULATED) means the in-process simulator answers, 0 a real card. */
    printf("open %-22s ok, %s instrument\n", resource, status == VQSCOPE_SIMULATED ? "simulated" : "hardware");

    /* Text outputs need VQSCOPE_TEXT_SIZE bytes of the caller's memory. */
    char idn[VQSCOPE_TEXT_SIZE] = "", revision[VQSCOPE_TEXT_SIZE] = "";
    int chassis = 0, inputs = 0, calc = 0, reference = 0;
    uint32_t model = 0;
    if (failed(vqscopeM_idn(handle, idn), "vqscopeM_idn") ||
        failed(vqscopeM_chassis_type(handle, &chassis), "vqscopeM_chassis_type") ||
        failed(vqscopeM_num_of_chan(handle, &inputs, &calc, &reference), "vqscopeM_num_of_chan") ||
        failed(vqscopeM_driver_rev(handle, revision), "vqscopeM_driver_rev") ||
        failed(vqscopeM_model(handle, &model), "vqscopeM_model")) {
        vqscopeM_close(handle);
        return 1;
    }

    /* "*IDN?" answers maker,model,serial-or-firmware. */
    char maker[VQSCOPE_TEXT_SIZE] = "", product[VQSCOPE_TEXT_SIZE] = "";
    sscanf(idn, "%255[^,],%255[^,]", maker, product);
    /* The chassis value's three bytes, low byte first, spell the family: "PXI", "VXI", "LXI"... */
    const char family[4] = {(char)(chassis & 0xff), (char)((chassis >> 8) & 0xff), (char)((chassis >> 16) & 0xff), 0};

    printf("identification  %s\n", idn);
    printf("maker           %s\n", maker);
    printf("model           %s\n", product);
    printf("chassis         %s\n", family);
    printf("channels        %d inputs, %d calc, %d reference\n", inputs, calc, reference);
    printf("driver          %s\n", revision);
    printf("model code      0x%08X\n", (unsigned)model);

    return failed(vqscopeM_close(handle), "vqscopeM_close");
}

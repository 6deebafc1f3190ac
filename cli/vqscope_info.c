/* vqscope-info - what the driver sees: its revision, the I/O library it loads, the cards that
 * library enumerates, and the identity of one instrument.
 *
 *     vqscope-info [RESOURCE]      (default: the simulated "SIM VQ7312 VXI")
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <vqscope.h>

static void show_io_library(void) {
    uint32_t model = 0;
    vqscopeM_model(1000, &model); /* the driver loads the I/O library on first hardware use */
    void *library = dlopen("libvqlink.so", RTLD_NOW | RTLD_NOLOAD);
    if (!library) library = dlopen("libvqlink.so", RTLD_NOW);
    if (!library) {
        printf("I/O library     not found: libvqlink.so is not in the dynamic linker's search path\n");
        printf("                (install the maker's library or add its directory to LD_LIBRARY_PATH;\n");
        printf("                simulated instruments work without it)\n");
        return;
    }
    Dl_info info;
    void *symbol = dlsym(library, "vqlink_add");
    if (symbol && dladdr(symbol, &info) && info.dli_fname)
        printf("I/O library     %s\n", info.dli_fname);
    else
        printf("I/O library     libvqlink.so (location unknown)\n");

    int (*card)(char *, uint16_t *, int) = (int (*)(char *, uint16_t *, int))dlsym(library, "vqlink_card");
    if (!card) return;
    int listed = 0;
    for (int i = 0; i < 256; ++i) {
        char resource[VQSCOPE_TEXT_SIZE] = "";
        uint16_t type = 0;
        if (card(resource, &type, i) != 0) break;
        ++listed;
        printf("card %-3d        %s (interface type %u)", i, resource, type);
        int handle = 0;
        uint32_t code = 0;
        if (vqscopeM_init(resource, 1, 0, type, &code, &handle) == 0) {
            char idn[VQSCOPE_TEXT_SIZE] = "";
            if (vqscopeM_idn(handle, idn) >= 0)
                printf(": %s", idn);
            else
                printf(": model 0x%08X, no identification", (unsigned)code);
            vqscopeM_close(handle);
        } else {
            printf(": not an oscilloscope or not reachable");
        }
        printf("\n");
    }
    if (listed == 0) printf("cards           none enumerated by the I/O library\n");
}

int main(int argc, char **argv) {
    if (argc > 1 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
        printf("usage: %s [RESOURCE]\n", argv[0]);
        return 0;
    }
    const char *resource = argc > 1 ? argv[1] : "SIM VQ7312 VXI";
    char text[VQSCOPE_TEXT_SIZE] = "";
    vqscopeM_driver_rev(0, text);
    printf("driver          vqscope %s\n", text);
    show_io_library();

    int handle = 0;
    int status = vqscopeM_initialize(resource, 1, 0, &handle);
    if (status < 0) {
        printf("instrument      %s: cannot be opened (status %d)\n", resource, status);
        return 1;
    }
    uint32_t model = 0;
    int inputs = 0, calc = 0, reference = 0;
    vqscopeM_model(handle, &model);
    printf("instrument      %s (%s, handle %d)\n", resource, status == 1 ? "simulated" : "hardware", handle);
    status = vqscopeM_idn(handle, text);
    printf("identification  %s\n", status >= 0 ? text : "(no reply)");
    if (vqscopeM_num_of_chan(handle, &inputs, &calc, &reference) >= 0)
        printf("channels        %d inputs, %d calc, %d reference\n", inputs, calc, reference);
    printf("model code      0x%08X\n", (unsigned)model);
    vqscopeM_close(handle);
    return status >= 0 ? 0 : 1;
}

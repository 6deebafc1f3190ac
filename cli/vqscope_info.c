/* vqscope-info - what the driver sees: its revision, the I/O library it loads, the cards that
 * library enumerates, and the identity of one instrument.
 *
 *     vqscope-info [RESOURCE]      (default: the simulated "SIM VQ7312 VXI")
 *     vqscope-info --server HOST:PORT [--token-file FILE] [--tls-ca FILE] [RESOURCE]
 *
 * With --server it asks a vqscope-server instead, by running vqscope-remote-info (the C++
 * client, installed beside this program) with the same arguments: this tool stays plain C with
 * no gRPC runtime to load, and the remote client stays one program. The token comes from FILE
 * or VQSCOPE_TOKEN, never the command line, where other users could read it.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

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

/* Replaces this process by vqscope-remote-info from this program's own directory (never one
 * found through PATH), handing on the arguments. Returns only on failure. */
static int ask_server(char **argv) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        perror("vqscope-info: /proc/self/exe");
        return 1;
    }
    path[n] = '\0';
    char *slash = strrchr(path, '/');
    static const char program[] = "vqscope-remote-info";
    if (!slash || (size_t)(slash + 1 - path) + sizeof program > sizeof path) return 1;
    memcpy(slash + 1, program, sizeof program);
    argv[0] = path;
    execv(path, argv);
    fprintf(stderr, "vqscope-info: --server needs %s beside this program (%s: %s); it is built with "
                    "the server (-DVQSCOPE_BUILD_SERVER=ON, where gRPC is installed)\n",
            program, path, strerror(errno));
    return 2;
}

int main(int argc, char **argv) {
    if (argc > 1 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
        printf("usage: %s [RESOURCE]\n"
               "       %s --server HOST:PORT [--token-file FILE] [--tls-ca FILE] [RESOURCE]\n"
               "The second form asks a vqscope-server; its token comes from FILE or VQSCOPE_TOKEN.\n",
               argv[0], argv[0]);
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (!strcmp(argv[i], "--server")) return ask_server(argv);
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

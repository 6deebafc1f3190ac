/* A short session traced through the interposer against the stand-in I/O library. */
#include <dlfcn.h>
#include <stdio.h>

#include <vqscope.h>

#include "vqlink_control.h"

/* Exit codes tell which step failed: 2 for set-up, 3 for opening, 4 for the identity query, 5 for
   closing. */
int main(int argc, char **argv) {
    if (argc < 2) return 2;
    uint32_t model = 0;
    vqscopeM_model(1000, &model); /* makes the driver load the I/O library (the trace) first */
    void *standin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!standin) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    /* The control functions are looked up at run time in the library named by the first argument;
       the casts give the untyped dlsym results their signatures. */
    vqlinkctl_config (*defaults)(uint32_t) = (vqlinkctl_config(*)(uint32_t))dlsym(standin, "vqlinkctl_default_config");
    int (*reg)(const char *, const vqlinkctl_config *) =
        (int (*)(const char *, const vqlinkctl_config *))dlsym(standin, "vqlinkctl_register");
    int (*push)(int, const char *) = (int (*)(int, const char *))dlsym(standin, "vqlinkctl_push_reply");
    if (!defaults || !reg || !push) return 2;
    vqlinkctl_config config = defaults(0x12000101);
    /* Registration precedes the opening, which names the same resource. */
    reg("PXI0::1::INSTR", &config);

    int handle = 0;
    if (vqscopeM_initialize("PXI0::1::INSTR", 1, 1, &handle) != 0) return 3;
    /* The reply is queued before the query that reads it. */
    push(handle, "VQAR,VQ7312,PXI,1.0");
    char idn[VQSCOPE_TEXT_SIZE] = "";
    if (vqscopeM_idn(handle, idn) < 0) return 4;
    if (vqscopeM_close(handle) < 0) return 5;
    printf("%s\n", idn);
    return 0;
}

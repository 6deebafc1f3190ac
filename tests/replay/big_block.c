/* A program that writes one large block and reads one block back, through whatever libvqlink.so
 * its library path finds (under vqscope-replay run: the replay library).
 *
 *   big_block WRITE_BYTES READ_BYTES
 *
 * The block written is zeros but for its last byte, 1; the block read must start with 2 and end
 * with 3. Both buffers are untouched anonymous mappings but for those bytes, so the program costs
 * address space and next to no memory: under an address-space limit only the library's own
 * allocations decide whether it runs.
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "vqlink.h"

static unsigned char *mapping(size_t bytes) {
    void *p = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? NULL : (unsigned char *)p;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: big_block WRITE_BYTES READ_BYTES\n");
        return 2;
    }
    const size_t write_bytes = (size_t)strtoull(argv[1], NULL, 10);
    const size_t read_bytes = (size_t)strtoull(argv[2], NULL, 10);
    void *io = dlopen("libvqlink.so", RTLD_NOW | RTLD_LOCAL);
    if (!io) {
        fprintf(stderr, "big_block: %s\n", dlerror());
        return 2;
    }
    __typeof__(vqlink_add) *add = (__typeof__(vqlink_add) *)dlsym(io, "vqlink_add");
    __typeof__(vqlink_remove) *remove_handle = (__typeof__(vqlink_remove) *)dlsym(io, "vqlink_remove");
    __typeof__(vqlink_blkout) *blkout = (__typeof__(vqlink_blkout) *)dlsym(io, "vqlink_blkout");
    __typeof__(vqlink_blkin) *blkin = (__typeof__(vqlink_blkin) *)dlsym(io, "vqlink_blkin");
    if (!add || !remove_handle || !blkout || !blkin) {
        fprintf(stderr, "big_block: the I/O library lacks an operation\n");
        return 2;
    }
    int handle = 0;
    int status = add("PXI0::1::INSTR", 2, &handle);
    if (status != 0) {
        fprintf(stderr, "big_block: add -> %d\n", status);
        return 1;
    }
    unsigned char *out = mapping(write_bytes);
    if (!out) {
        perror("big_block: mapping the block to write");
        return 1;
    }
    out[write_bytes - 1] = 1;
    status = blkout(handle, 0, (uint32_t)write_bytes, out);
    munmap(out, write_bytes);
    if (status != 0) {
        fprintf(stderr, "big_block: blkout -> %d\n", status);
        return 1;
    }
    unsigned char *in = mapping(read_bytes);
    if (!in) {
        perror("big_block: mapping the block to read");
        return 1;
    }
    status = blkin(handle, 0, (uint32_t)read_bytes, in);
    if (status != 0 || in[0] != 2 || in[read_bytes - 1] != 3) {
        fprintf(stderr, "big_block: blkin -> %d, bytes %d ... %d\n", status, in[0], in[read_bytes - 1]);
        return 1;
    }
    munmap(in, read_bytes);
    status = remove_handle(&handle);
    if (status != 0) {
        fprintf(stderr, "big_block: remove -> %d\n", status);
        return 1;
    }
    printf("big_block: written %zu bytes, read %zu\n", write_bytes, read_bytes);
    return 0;
}

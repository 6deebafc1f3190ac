// dispatch.cpp - loading the I/O library and the shared helpers of the dispatch pattern.
#include "core/dispatch.hpp"
#include "core/link.hpp"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "vqscope_core.h"

namespace vq {

namespace {

// Loaded by its bare name through the dynamic linker's ordinary search, so the maker's
// library or any other implementation takes the stand-in's place without a rebuild. The
// library stays loaded for the life of the process.
struct LoadedLink {
    // Filled in by resolve; the pointers may be used only when ok is true, which link() checks
    // before handing out their address.
    Link ops{};
    bool ok = false;

    LoadedLink() {
        // RTLD_NOW binds the library's undefined functions here, so one that cannot be bound fails
        // the load instead of a later call. RTLD_LOCAL keeps its symbols from resolving references
        // in libraries loaded afterwards.
        void *library = dlopen("libvqlink.so", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        ok = vqlink::resolve(library, ops);
        // A library that does not resolve is unloaded at once, and ok stays false so that ops,
        // which may point into it, is never used.
        if (!ok) dlclose(library);
    }
};

}  // namespace

// Loaded once, by whichever thread gets there first; the others wait for it. call_once rather
// than a function-local static: a forked child whose parent was in the middle of the load
// starts the load again instead of waiting for a thread it does not have.
const Link *link() {
    static std::once_flag once;
    static const LoadedLink *loaded = nullptr;
    // The object is never deleted, so the returned pointer stays valid until the process ends. A
    // failed load is remembered too: later calls return null without trying again.
    std::call_once(once, [] { loaded = new LoadedLink; });
    return loaded->ok ? &loaded->ops : nullptr;
}

// Lets the templates in the header reach link() without including its declaration.
const Link *Instrument::library() { return link(); }

uint32_t model_of(int handle) {
    // Tested first, so handles 0 to 31 never trigger the load. A negative handle is not simulated:
    // -1 becomes 4294967295 as unsigned and goes to the library.
    if (is_simulated_handle(handle)) return kSimModel;
    const Link *io = link();
    return io ? io->model(handle) : 0u;
}

// The first matching row wins, so where two rows share a code the earlier one gives the word. The
// result points into the table's own text.
const char *keyword_of(std::span<const Keyword> table, int code) {
    for (const Keyword &row : table)
        if (row.code == code) return row.word;
    return nullptr;
}

bool code_of(std::span<const Keyword> table, const char *word, int *code) {
    for (const Keyword &row : table) {
        if (std::strcmp(row.word, word) == 0) {
            *code = row.code;
            return true;
        }
    }
    return false;
}

int index_to_keyword(std::span<const char *const> table, int code, char *out) {
    // Tested as unsigned, so every negative code is outside the table.
    if (static_cast<uint32_t>(code) >= table.size() || !out) return kErrRange;
    // The code is the position in the table: with three rows, 0 to 2 are accepted and 3 is
    // refused.
    const char *word = table[static_cast<std::size_t>(code)];
    // The + 1 copies the terminating NUL; out must have room for the word and that byte.
    std::memcpy(out, word, std::strlen(word) + 1);
    return kOk;
}

int keyword_to_index(std::span<const char *const> table, const char *word, int *code) {
    if (!word || !code) return kErrRange;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::strcmp(table[i], word) == 0) {
            *code = static_cast<int>(i);
            return kOk;
        }
    }
    // Distinct from the range error above: the arguments were usable but no word matched, and
    // *code is unchanged.
    return kErrKeyword;
}

int channel_name(int channel, Name &name) { return vqscopeM_channel_int_to_string(channel, name.text); }
int trigger_source_name(int code, Name &name) { return vqscopeM_trigger_source_int_to_string(code, name.text); }
int trigger_output_name(int code, Name &name) { return vqscopeM_trigger_output_int_to_string(code, name.text); }
int output_source_name(int code, Name &name) { return vqscopeM_output_source_int_to_string(code, name.text); }
int measurement_name(int code, Name &name) { return vqscopeM_measurement_int_to_string(code, name.text); }

int input_number(int channel) {
    // Preset because the conversion's status is ignored: input 1 stands whenever nothing is
    // written.
    int input = 1;
    vqscopeM_channel_int(channel, &input);
    return input;
}

uint32_t point_from(double value) {
    const double t = std::trunc(value);
    // The lower bound is -2^63, which fits in 64 bits, so it is accepted; the upper is 2^63, one
    // past the largest value, so it is refused.
    if (!std::isfinite(t) || t < -9.2233720368547758e18 || t >= 9.2233720368547758e18) return 0;
    // Going through the signed type keeps the low bits of negative values: -1.7 truncates to -1
    // and gives 4294967295, while 4294967298.9 gives 2.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t)));
}

void copy_text(char *out, const char *text) {
    // Bounded to 255, so at most 256 bytes are written to out, NUL included; longer text is cut.
    std::size_t n = strnlen(text, kTextSize - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

int Instrument::receive_text(fmt::Reply<Word> format, char *out) const {
    if (refused_) return kErrRange;
    if (out == nullptr) return kErrRange;
    const Link *io = link();
    if (!io) return kErrOpen;
    char local[kTextSize] = {};
    int status = io->receive(handle_, 1, format.text, local);
    local[kTextSize - 1] = '\0';
    if (status >= 0) copy_text(out, local);
    return status;
}

int Instrument::receive_word(Word &word) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    if (!io) return kErrOpen;
    Word local;
    int status = io->receive(handle_, 1, "%255s", local.text);
    local.text[kTextSize - 1] = '\0';
    if (status >= 0) word = local;
    return status;
}

int Instrument::strout(RawText command) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    if (!io) return kErrOpen;
    return io->strout(handle_, command.text, command.length);
}

// Builds no Instrument, so it takes no session lock itself.
int revision(int handle, float *out) {
    const Link *io = link();
    return io ? io->instr_revision_query(handle, out) : kErrOpen;
}

int Instrument::block_in(uint32_t address, uint32_t bytes, void *out) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    return io ? io->blkin(handle_, address, bytes, out) : kErrOpen;
}

int Instrument::block_out(uint32_t address, uint32_t bytes, const void *in) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    return io ? io->blkout(handle_, address, bytes, in) : kErrOpen;
}

int Instrument::download_sizes(uint32_t *buffer, uint32_t *maximum_transfer) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    if (!io) return kErrOpen;
    *buffer = io->download_buffer_size(handle_);
    *maximum_transfer = io->maximum_transfer_size(handle_);
    return kOk;
}

int Instrument::upload_sizes(uint32_t *address, uint32_t *maximum_transfer, uint32_t *buffer) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    if (!io) return kErrOpen;
    *address = io->block_buffer_addr(handle_);
    *maximum_transfer = io->maximum_transfer_size(handle_);
    *buffer = io->upload_buffer_size(handle_);
    return kOk;
}

int Instrument::abort(SetText command) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    return io ? io->abort(handle_, command.text) : kErrOpen;
}

int Instrument::clear() const {
    if (refused_) return kErrRange;
    const Link *io = link();
    return io ? io->clear(handle_) : kErrOpen;
}

int Instrument::timeout_disable(int32_t *saved) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    return io ? io->tmo_disable(handle_, saved) : kErrOpen;
}

int Instrument::timeout_enable(int32_t saved) const {
    if (refused_) return kErrRange;
    const Link *io = link();
    return io ? io->tmo_enable(handle_, saved) : kErrOpen;
}

TimeoutSuspended::TimeoutSuspended(const Instrument &ins) : ins_(ins), status_(kErrOpen) {
    status_ = ins_.timeout_disable(&saved_);
    // Only a successful disable leaves something to restore; otherwise saved_ is never handed
    // back.
    active_ = status_ >= 0;
}

int TimeoutSuspended::restore() {
    if (!active_) return kOk;
    // Cleared before the enable, so the destructor does not repeat it after an explicit restore,
    // even one that failed.
    active_ = false;
    return ins_.timeout_enable(saved_);
}

}  // namespace vq

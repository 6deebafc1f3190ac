// formats.cpp - built by tests/compile_checks.cmake once per case: the case MATCHED must build,
// every other case must fail to build, since its template does not fit its arguments.
#include <cstdint>

#include "core/dispatch.hpp"

int use(const vq::Instrument &ins) {
    int i = 0;
    unsigned u = 0;
    uint16_t h = 0;
    double d = 0;
    vq::Word w;
    vq::Name name;
    char text[vq::kTextSize];
#if defined(MATCHED)
    // Every conversion the driver uses, each with its own type.
    return ins.send("A %d,%u,%x,%hu,%lg,%s,%s", i, u, u, h, d, name, "x") +
           ins.send("B %hu", u) +
           ins.query(vq::q("C%d:D? %s", i, name), "%d,%u,%x,%hu,%lg,%255s,%255[^,]", &i, &u, &u, &h, &d, &w, &w) +
           ins.query_text("E?", "%255[ -~]", text) + ins.receive("100%% %d", &i);
#elif defined(SETTING_INT_FOR_DOUBLE)
    return ins.send("TRIG:HOLD %lg", 5);
#elif defined(REPLY_DOUBLE_FOR_INT)
    return ins.query("TRIG:HOLD?", "%d", &d);
#elif defined(REPLY_UNSIGNED_FOR_INT)
    return ins.query("A?", "%d", &u);
#elif defined(REPLY_WORD_WITHOUT_BOUND)
    return ins.query("A?", "%s", &w);
#elif defined(REPLY_WORD_TOO_LONG)
    return ins.query("A?", "%256[^,]", &w);
#elif defined(REPLY_NUMBER_INTO_WORD)
    return ins.query("A?", "%d", &w);
#elif defined(TEXT_REPLY_OF_A_NUMBER)
    return ins.query_text("A?", "%d", text);
#elif defined(SETTING_TOO_FEW_ARGUMENTS)
    return ins.send("A %d,%d", i);
#elif defined(SETTING_TOO_MANY_ARGUMENTS)
    return ins.send("A %d", i, i);
#elif defined(QUERY_ARGUMENT_MISMATCH)
    return ins.query(vq::q("INP%d?", d), "%d", &i);
#elif defined(SETTING_TEXT_FOR_NUMBER)
    return ins.send("A %d", name);
#elif defined(UNKNOWN_CONVERSION)
    return ins.send("A %ld", i);
#else
#error "no case"
#endif
}

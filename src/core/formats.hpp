// formats.hpp - command and reply templates checked against their arguments at compile time.
//
// Every template the driver sends or reads with goes through one of the types below, whose
// consteval constructor walks the conversions (with the constexpr helpers below, so that
// they are evaluated at compile time) and compares each with the type of the argument
// or output in its place. A mismatch (a double for "%d", an int for "%lg", a word read without
// a bound, a conversion too many or too few) calls a function that is never defined, which
// makes the call a compile-time error that names the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vq::fmt {

// What a conversion takes.
enum class Kind : uint8_t {
    kNone,           // no conversion, or a type no conversion takes
    kInt,            // %d
    kUnsigned,       // %u %x
    kUnsignedShort,  // %hu
    kDouble,         // %lg
    kText,           // %s of a command
    kWord,           // %255s or %255[...] of a reply: a 256-byte word
};

// Never defined: reaching one in a consteval constructor is a compile-time error.
void conversion_does_not_match_its_argument();
void template_has_more_conversions_than_arguments();
void template_has_fewer_conversions_than_arguments();
void conversion_is_not_one_the_driver_uses();
void reply_word_must_be_bounded_to_255_characters();
void setting_template_must_not_contain_a_question_mark();
void query_template_must_contain_a_question_mark();

// The kind of a command argument (as it goes through C varargs) or of a reply output. A class
// says its own kind with a `format_kind` member (the driver's word and name types).
template <class T>
constexpr Kind kind_of() {
    using U = std::remove_cv_t<T>;
    if constexpr (requires { U::format_kind; })
        return U::format_kind;
    else if constexpr (std::is_same_v<U, int>)
        return Kind::kInt;
    else if constexpr (std::is_same_v<U, unsigned>)
        return Kind::kUnsigned;
    else if constexpr (std::is_same_v<U, unsigned short>)
        return Kind::kUnsignedShort;
    else if constexpr (std::is_same_v<U, double>)
        return Kind::kDouble;
    else if constexpr (std::is_same_v<U, const char *> || std::is_same_v<U, char *>)
        return Kind::kText;
    else
        return Kind::kNone;
}

// Whether an argument of @p given may stand where a command conversion of @p wanted is:
// "%hu" prints the promoted value, so an unsigned int does too.
constexpr bool fits_command(Kind wanted, Kind given) {
    return wanted == given || (wanted == Kind::kUnsignedShort && given == Kind::kUnsigned);
}

// The next conversion of @p s from @p i on, which is moved past it; kNone at the end. A reply
// word's width is checked here: no width, or one above 255, cannot be read into a word.
constexpr Kind next_conversion(const char *s, std::size_t &i, bool reply) {
    for (; s[i] != '\0'; ++i) {
        if (s[i] != '%') continue;
        ++i;
        if (s[i] == '%') continue;  // a literal percent sign
        unsigned width = 0;
        bool has_width = false;
        for (; s[i] >= '0' && s[i] <= '9'; ++i) {
            width = width * 10 + static_cast<unsigned>(s[i] - '0');
            has_width = true;
        }
        char length = '\0';
        if (s[i] == 'h' || s[i] == 'l') length = s[i++];
        const char c = s[i];
        if (c == '\0') break;
        ++i;
        Kind kind = Kind::kNone;
        if (length == '\0' && (c == 'd' || c == 'i'))
            kind = Kind::kInt;
        else if (length == '\0' && (c == 'u' || c == 'x'))
            kind = Kind::kUnsigned;
        else if (length == 'h' && c == 'u')
            kind = Kind::kUnsignedShort;
        else if (length == 'l' && (c == 'g' || c == 'f' || c == 'e'))
            kind = Kind::kDouble;
        else if (length == '\0' && (c == 's' || (reply && c == '['))) {
            if (c == '[') {
                // The set runs to the next ']', which may be its first member.
                if (s[i] == '^') ++i;
                if (s[i] == ']') ++i;
                while (s[i] != '\0' && s[i] != ']') ++i;
                if (s[i] == '\0') break;
                ++i;
            }
            kind = reply ? Kind::kWord : Kind::kText;
            if (reply && (!has_width || width == 0 || width > 255)) reply_word_must_be_bounded_to_255_characters();
        }
        if (kind == Kind::kNone) conversion_is_not_one_the_driver_uses();
        return kind;
    }
    if (s[i] != '\0') conversion_is_not_one_the_driver_uses();  // a '%' at the very end
    return Kind::kNone;
}

// Walks @p s and compares its conversions, in order, with @p kinds.
template <std::size_t N>
constexpr void check(const char *s, const Kind (&kinds)[N], std::size_t count, bool reply) {
    std::size_t i = 0;
    for (std::size_t n = 0;; ++n) {
        const Kind found = next_conversion(s, i, reply);
        if (found == Kind::kNone) {
            if (n < count) template_has_fewer_conversions_than_arguments();
            return;
        }
        if (n >= count) {
            template_has_more_conversions_than_arguments();
            return;
        }
        const bool fits = reply ? found == kinds[n] : fits_command(found, kinds[n]);
        if (!fits) conversion_does_not_match_its_argument();
    }
}

template <class... T>
constexpr void check_command(const char *s) {
    // One spare entry, so that a template without arguments has an array too.
    constexpr Kind kinds[] = {kind_of<T>()..., Kind::kNone};
    check(s, kinds, sizeof...(T), false);
}

template <class... T>
constexpr void check_reply(const char *s) {
    constexpr Kind kinds[] = {kind_of<T>()..., Kind::kNone};
    check(s, kinds, sizeof...(T), true);
}

constexpr bool has_question_mark(const char *s) {
    for (; *s; ++s)
        if (*s == '?') return true;
    return false;
}

// Template of a setting ("TRIG:SOUR %s") for arguments of types A: no '?'.
template <class... A>
struct Setting {
    consteval Setting(const char *s) : text(s) {  // NOLINT: implicit from a literal on purpose
        if (has_question_mark(s)) setting_template_must_not_contain_a_question_mark();
        check_command<A...>(s);
    }
    // A template a table row checked where it was written (SettingRow).
    static constexpr Setting adopt(const char *checked) { return Setting(checked, 0); }
    const char *text;

private:
    constexpr Setting(const char *checked, int) : text(checked) {}
};

// A setting template in a table whose rows take one to three arguments of type T: the row
// says how many, and the template is checked for that many when the table is built.
template <class T>
struct SettingRow {
    consteval SettingRow(const char *s, int count) : text(s), arguments(count) {
        if (has_question_mark(s)) setting_template_must_not_contain_a_question_mark();
        if (count == 1) check_command<T>(s);
        else if (count == 2) check_command<T, T>(s);
        else if (count == 3) check_command<T, T, T>(s);
        else template_has_more_conversions_than_arguments();
    }
    template <class... A>
    constexpr Setting<A...> as() const { return Setting<A...>::adopt(text); }
    const char *text;
    int arguments;
};

// Template of a query ("TRIG:SOUR?", "VOLT%d:RANG:PTP?") for arguments of types A: with '?'.
template <class... A>
struct Question {
    consteval Question(const char *s) : text(s) {  // NOLINT: implicit from a literal on purpose
        if (!has_question_mark(s)) query_template_must_contain_a_question_mark();
        check_command<A...>(s);
    }
    const char *text;
};

// Template of a reply read into outputs of types O ("%lg", "%d;%255s").
template <class... O>
struct Reply {
    consteval Reply(const char *s) : text(s) {  // NOLINT: implicit from a literal on purpose
        check_reply<O...>(s);
    }
    const char *text;
};

}  // namespace vq::fmt

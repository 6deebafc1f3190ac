// rows.hpp - one table row of a setter or a query on an emulated instrument: the call, the
// commands it must send, the replies scripted for it, the outputs it must write and its status.
// HardwareTest runs the rows (standin.hpp).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vqtest {

// Outputs start at this value; an output still holding it was not written ("untouched").
constexpr int kUnset = -77;

// A number as the shortest text that reads back to the same value.
std::string text(double v);

template <class T>
std::string render(T v) {
    return v == static_cast<T>(kUnset) ? "untouched" : text(static_cast<double>(v));
}

// Reads a query with one output into @p out.
template <class T, class F>
int read1(std::string &out, F query) {
    T v = static_cast<T>(kUnset);
    int status = query(&v);
    out = render(v);
    return status;
}

// Reads a query with two outputs into @p out, separated by a space.
template <class T, class F>
int read2(std::string &out, F query) {
    T a = static_cast<T>(kUnset), b = static_cast<T>(kUnset);
    int status = query(&a, &b);
    out = render(a) + " " + render(b);
    return status;
}

// The call of a row: a setter `int(int handle)`, a query writing its outputs as text
// `int(int handle, std::string &out)`, or a query with one int or double output.
class RowCall {
public:
    using Text = std::function<int(int, std::string &)>;

    template <class F>
        requires std::is_invocable_r_v<int, F &, int, std::string &>
    RowCall(F f) : f_(std::move(f)) {}

    template <class F>
        requires(std::is_invocable_r_v<int, F &, int> && !std::is_invocable_v<F &, int, std::string &>)
    RowCall(F f) : f_([f](int h, std::string &) mutable { return f(h); }) {}

    template <class F>
        requires std::is_invocable_r_v<int, F &, int, double *>
    RowCall(F f) : f_([f](int h, std::string &out) mutable { return read1<double>(out, [&](double *v) { return f(h, v); }); }) {}

    template <class F>
        requires std::is_invocable_r_v<int, F &, int, int *>
    RowCall(F f) : f_([f](int h, std::string &out) mutable { return read1<int>(out, [&](int *v) { return f(h, v); }); }) {}

    int operator()(int handle, std::string &out) const { return f_(handle, out); }

private:
    Text f_;
};

// A list of texts: one text, none (null), or several.
class Texts {
public:
    Texts() = default;
    Texts(const char *one) {
        if (one != nullptr) items_.emplace_back(one);
    }
    Texts(std::string one) { items_.push_back(std::move(one)); }
    Texts(std::initializer_list<const char *> many) : items_(many.begin(), many.end()) {}
    Texts(std::vector<std::string> many) : items_(std::move(many)) {}
    const std::vector<std::string> &items() const { return items_; }
    bool empty() const { return items_.empty(); }

private:
    std::vector<std::string> items_;
};

struct Row {
    // @p sent: the sends as "FLAG:TEXT" ("0:TRIG:SOUR EXT", "1:TRIG:SOUR?"), in order; none
    //          means the call must not reach the instrument at all.
    // @p replies: scripted in order; every one must be read.
    // @p out: the outputs as text, fields separated by spaces or commas ("untouched" for one
    //         left alone); numbers compare by value. Empty: outputs are not checked.
    // @p format: the format the only reply is read with, when it matters.
    Row(const char *name, RowCall call, Texts sent, Texts replies = {}, std::string out = {}, int status = 0,
        const char *format = nullptr)
        : name(name), call(std::move(call)), sent(std::move(sent)), replies(std::move(replies)),
          out(std::move(out)), status(status), format(format) {}

    const char *name;
    RowCall call;
    Texts sent;
    Texts replies;
    std::string out;
    int status;
    const char *format;
};

// True when @p actual and @p expected hold the same fields (numbers by value).
bool same_outputs(const std::string &actual, const std::string &expected);

}  // namespace vqtest

// sim_bench.cpp - the simulated instrument with test signals: captures per second of a
// 10,000-point and a 1M-point record on four inputs, and the cost of every computed measurement
// on a 1M-point record. Each figure is the median of 9 runs, printed beside its goal. The
// comparison with numpy computing the same measurements is bench/sim_numpy_compare.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "vqscope.h"
#include "vqscopesim.h"

namespace {

constexpr int kRuns = 9;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double seconds(F &&f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool check(int status, const char *what) {
    if (status >= 0) return true;
    std::fprintf(stderr, "%s failed with status %d\n", what, status);
    return false;
}

// Opens the simulated four-input card with a signal on every input, the record @p points long.
int open_with_signals(uint32_t points) {
    int h = -1;
    if (vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &h) != 1) return -1;
    const int shapes[4] = {VQSCOPE_SIM_SIGNAL_SINE, VQSCOPE_SIM_SIGNAL_SQUARE, VQSCOPE_SIM_SIGNAL_TRIANGLE,
                           VQSCOPE_SIM_SIGNAL_PULSE};
    bool ok = check(vqscopeM_single_horizontal_points(h, points), "points") &&
              check(vqscopeM_single_horizontal_offset_time(h, points * 1e-9), "offset") &&
              check(vqscopeM_sim_noise(h, 0.01, 1), "noise");
    for (int i = 0; i < 4 && ok; ++i)
        ok = check(vqscopeM_sim_signal(h, i, shapes[i], 2.0, 1e6 * (i + 1), 0.0), "signal");
    return ok ? h : -1;
}

// Captures per second: each capture is a new acquisition of the four inputs and the read of
// each into the program's own arrays. @p start takes the acquisition (null: continuous running,
// where reading the inputs again takes it).
double capture_rate(uint32_t points, bool continuous, bool twin_start) {
    const int h = open_with_signals(points);
    if (h < 0) return 0.0;
    if (!check(vqscopeM_single_acquisition_continuous(h, continuous ? 1 : 0), "continuous")) return 0.0;
    std::vector<double> volts(std::size_t{points} * 4);
    const int captures = points > 100000 ? 5 : 200;
    auto one = [&] {
        if (twin_start) vqscopesim_initiate();
        for (int c = 0; c < 4; ++c) {
            uint32_t got = 0;
            vqscopeM_read_waveform_sized(h, c, volts.data() + std::size_t{points} * c, nullptr,
                                         VQSCOPE_DATA_TYPE_REAL64, points, &got);
        }
    };
    one();  // warm: the buffers exist
    std::vector<double> rates;
    for (int r = 0; r < kRuns; ++r)
        rates.push_back(captures / seconds([&] {
                            for (int k = 0; k < captures; ++k) one();
                        }));
    vqscopeM_close(h);
    return median(rates);
}

// Seconds to take every measurement code 0-39 of INP1 once, computed from a 1M-point record.
double measurement_cost(uint32_t points) {
    const int h = open_with_signals(points);
    if (h < 0 || !check(vqscopeM_sim_measurements(h, VQSCOPE_SIM_MEASUREMENTS_COMPUTED), "computed")) return 0.0;
    double sink = 0.0;
    auto all = [&] {
        for (int code = 0; code < 40; ++code) {
            double v = 0.0;
            vqscopeM_measure_immediate(h, code, VQSCOPE_CHANNEL_INP1, &v);
            sink += v;
        }
    };
    all();  // the acquisition
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) times.push_back(seconds(all));
    vqscopeM_close(h);
    if (sink == 0.1234) std::printf(" ");
    return median(times);
}

}  // namespace

int main() {
    std::printf("simulated captures, four inputs with test signals and noise (median of %d runs)\n", kRuns);
    struct Row {
        uint32_t points;
        double goal;  // captures per second
    };
    for (const Row &row : {Row{10000, 100.0}, Row{1000000, 2.0}}) {
        const double running = capture_rate(row.points, true, false);
        const double started = capture_rate(row.points, false, true);
        std::printf("  %8u points: %9.1f captures/s running continuously, %9.1f started one by one"
                    "   (goal: at least %g/s) %s\n",
                    row.points, running, started, row.goal,
                    std::min(running, started) >= row.goal ? "met" : "MISSED");
    }
    const double cost = measurement_cost(1000000);
    constexpr double kGoal = 1.0;  // seconds for all forty codes
    std::printf("every measurement code 0-39 on a 1M-point record: %.3f s   (goal: at most %g s) %s\n", cost, kGoal,
                cost <= kGoal ? "met" : "MISSED");
    std::printf("numpy computing the same: cmake --build <build> --target bench-sim-numpy\n");
    return 0;
}

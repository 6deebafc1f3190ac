// sim_signal.hpp - test signals on the simulated inputs, the acquisitions that sample them and
// the measurements computed from a record. Off until a signal is set (or computed measurements
// are asked for): with neither, no twin behaves differently.
#pragma once

#include <cstdint>
#include <span>

namespace vqsim {

// Shapes of a test signal (the VQSCOPE_SIM_SIGNAL_ codes of vqscope_simulation.h).
enum class Shape : int { kNone = 0, kSine = 1, kSquare = 2, kTriangle = 3, kPulse = 4, kNoise = 5 };
inline constexpr int kShapes = 6;

struct Signal {
    Shape shape = Shape::kNone;
    double amplitude = 0.0;  // volts peak to peak
    double frequency = 0.0;  // hertz
    double offset = 0.0;     // volts
};

// The simulator's signal records: one signal per input, the added noise, the measurement mode.
struct SignalState {
    Signal input[4];
    double noise_rms = 0.0;
    uint64_t noise_seed = 0;
    uint64_t noise_state = 0;  // the generator, advanced by every acquisition
    bool computed = false;     // measurements from the records, not the result table
    bool acquired = false;     // the records hold an acquisition of what `shaped` describes
    uint64_t shaped = 0;       // digest of everything that shaped the last acquisition
    unsigned read_since = 0;   // channels (bit per index) whose data was read since then
};
SignalState &signals();

// Forgets every signal and the noise, and returns to the result table (the reset does this).
void reset_signals();
// Whether any input has a signal.
bool any_signal();

// Takes a new acquisition: every enabled input with a signal gets a record sampled at the
// current timebase. Nothing happens while no input has a signal.
void acquire();
// Makes sure the records reflect the signals before one is used: acquires when no acquisition
// reflects the present settings. While acquisitions run continuously, a data read of
// @p read_channel (0-11; -1: no data read) acquires anew when that channel's data was already
// read since the last acquisition, so reading each input once sees one acquisition.
void acquire_if_stale(int read_channel = -1);

// Unit waveform of a periodic shape at phase @p cycles (any real number), in -1..1.
double unit_wave(Shape shape, double cycles);

// ---- computed measurements ------------------------------------------------------------------

// Value a card answers for a measurement its record cannot give (no edge, no cycle), and the
// status word that goes with it.
inline constexpr double kNoResult = 9.91e37;
inline constexpr uint16_t kNoResultStatus = 1;

// One record to measure: samples in volts, the interval and the time of the first sample
// relative to the trigger point.
struct Record {
    std::span<const double> volts;
    double x_increment = 0.0;
    double x_origin = 0.0;
};

// Every measurement code 0-39 of @p record: value and status word (0 valid).
struct Measured {
    double value[40];
    uint16_t status[40];
};
void measure_all(const Record &record, Measured &out);
// One code; false (value kNoResult) when the record cannot give it.
bool measure_one(const Record &record, int code, double *value);

// The result the simulator reports for @p code on @p channel: the result table's cell, unless
// computed measurements are on, the cell holds its reset value +0.0 and the channel holds a
// record, in which case the value is computed from the record (the measurement gate applied).
// Returns the status word (0, or kNoResultStatus for a value the record cannot give).
uint16_t result(int channel, int code, double *value);

// The mask test of a calc record computed from its source's record against the two reference
// records; false when computed measurements are off or a record is missing.
struct MaskVerdict {
    uint32_t tested = 0;
    uint32_t failures = 0;
};
bool mask_test(int calc_index, MaskVerdict &out);

}  // namespace vqsim

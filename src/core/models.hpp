// models.hpp - what the driver knows about each model: one profile per model code.
//
// Every per-model decision of the driver reads a field of the instrument's profile
// (Instrument::profile()); no other file names a model code. A model code the table does not
// list gets the profile of an unknown model, which is what a new card is treated as until its
// row is added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vqscope_setup.h"

namespace vq {

// The ladders and the command sets that differ between cards.
enum class Family : uint8_t {
    kUnknown,           // a code the table does not list
    kSimulated,         // the in-process simulated instrument
    k7310,              // four converters, six configuration fields
    k7320,              // continuous range, high-pass filter, no interleaving
    k5800,              // the wide group
    k5800FixedFrontEnd, // the narrow group: fixed front end, sample clock, trigger calibration
    k5800HighVoltage,   // the 5800 with the high-voltage high-impedance ladder
    k5110,              // gain and offset calibration take A, B, N
};

// Where the number of inputs comes from.
enum class InputCount : uint8_t {
    kFromIdentification,  // the model number's last digit in the identification
    kSimulator,           // the simulated model chosen by the resource string
};

// Offset calibration data: which outputs the reply fills, and whether the query carries A, B, N.
enum class OffsetData : uint8_t { kNone, kBoth, kBothWithArguments, kSecondOnly };

// The sample-rate ladder and the highest real-time rates.
struct SampleRates {
    std::span<const vqscope_sample_rate_entry> ladder;
    double max_real;         // without interleaving
    double max_interleaved;  // with interleaving, where the inputs allow it
};

// The input ranges: a ladder for each input impedance (volts peak to peak at the input), or
// the continuous limits.
struct Ranges {
    std::span<const double> fifty_ohm;
    std::span<const double> high_impedance;
    bool continuous;  // steps by the continuous limits (continuous_range()) instead of a ladder
};

struct Features {
    bool may_interleave;    // whether the inputs can ever be interleaved
    bool fixed_front_end;   // range, impedance, filter and coupling are not settable
    bool high_pass_filter;  // a high-pass filter behind the AC coupling
    bool sample_clock;      // a sample clock source and divider of its own
    bool fiducial;          // a fiducial marker
};

struct Calibration {
    bool trigger_adjust;   // CAL:TRIG zero and gain adjustment
    bool input_tables;     // CAL:RANG and CAL:INP adjustment and data, converter tables
    bool gain;             // CAL:GAIN adjustment and data, CAL:ADC data
    bool gain_arguments;   // the gain and offset commands carry A, B, N
    int converter_fields;  // values in a CAL:ADC data reply (2 or 4)
    OffsetData offset;
};

struct Profile {
    uint32_t code;
    Family family;
    InputCount inputs;
    SampleRates rates;
    Ranges ranges;
    Features features;
    int limit_event_bit;  // the limit test's bit in the operation status register
    int config_fields;    // values in the configuration report
    Calibration calibration;
};

// Where the present range matches no entry of a ladder, range stepping starts at this entry;
// every ladder is longer.
inline constexpr std::size_t kRangeFallbackEntry = 6;

// Step, minimum and maximum of the continuous range, volts peak to peak at the input.
struct ContinuousRange {
    double step, minimum, maximum;
};
ContinuousRange continuous_range();

// The profile of @p code; the unknown model's for a code the table does not list.
const Profile &profile_of(uint32_t code);
// Every listed model, the simulated one included.
std::span<const Profile> profiles();

}  // namespace vq

// models.cpp - the model table: one row per model code, with the ladders the rows point to.
#include "core/models.hpp"

#include <cstddef>
#include <iterator>

#include "vqscope_types.h"
#include "vqscope_vertical.h"

extern "C" {

// Class 0: real time without interleaving; 1: interleaved real time; 2: above the real-time
// maximum; 3: the top rate of a ladder that has a class-1 entry.
constexpr vqscope_sample_rate_entry vq7310_sample_rates[22] = {
    {0, 50000}, {0, 100000}, {0, 200000}, {0, 500000}, {0, 1e6}, {0, 2e6},  {0, 5e6},   {0, 1e7},
    {0, 2e7},   {0, 5e7},    {0, 1e8},    {0, 2e8},    {0, 5e8}, {0, 1e9},  {0, 2e9},   {1, 4e9},
    {2, 8e9},   {2, 2e10},   {2, 4e10},   {2, 1e11},   {2, 2e11}, {3, 4e11}};

// Has no class-1 entry, so no class 3 at the top either: class 0 ends at 1e9 and class 2 follows
// directly. k7320Rates agrees by giving 1e9 for both maxima.
constexpr vqscope_sample_rate_entry vq7320_sample_rates[31] = {
    {0, 10},     {0, 25},     {0, 50},     {0, 100},   {0, 250},   {0, 500},   {0, 1000},  {0, 2500},
    {0, 5000},   {0, 10000},  {0, 25000},  {0, 50000}, {0, 100000}, {0, 250000}, {0, 500000}, {0, 1e6},
    {0, 2.5e6},  {0, 5e6},    {0, 1e7},    {0, 2.5e7}, {0, 5e7},   {0, 1e8},   {0, 2.5e8}, {0, 5e8},
    {0, 1e9},    {2, 2.5e9},  {2, 5e9},    {2, 1e10},  {2, 2.5e10}, {2, 5e10},  {2, 1e11}};

// The written extent stops a surplus entry at compile time. An entry too few would leave a zero
// rate at the end, which ascending() rejects because it is below its neighbour.
constexpr vqscope_sample_rate_entry vq5820_sample_rates[34] = {
    {0, 20000}, {0, 25000}, {0, 40000}, {0, 50000}, {0, 100000}, {0, 200000}, {0, 250000},
    {0, 400000}, {0, 500000}, {0, 1e6}, {0, 2e6}, {0, 2.5e6}, {0, 4e6}, {0, 5e6}, {0, 1e7},
    {0, 2e7}, {0, 2.5e7}, {0, 4e7}, {0, 5e7}, {0, 1e8}, {0, 2e8}, {0, 2.5e8}, {0, 4e8}, {0, 5e8},
    {1, 1e9}, {2, 2e9}, {2, 4e9}, {2, 5e9}, {2, 1e10}, {2, 2e10}, {2, 2.5e10}, {2, 4e10},
    {2, 5e10}, {3, 1e11}};

// Interleaving starts one step earlier than on the vq5820 ladder: 5e8 is class 1 here and class 0
// there, and there is no 4e8 between 2.5e8 and 5e8.
constexpr vqscope_sample_rate_entry vq5830_sample_rates[33] = {
    {0, 20000}, {0, 25000}, {0, 40000}, {0, 50000}, {0, 100000}, {0, 200000}, {0, 250000},
    {0, 400000}, {0, 500000}, {0, 1e6}, {0, 2e6}, {0, 2.5e6}, {0, 4e6}, {0, 5e6}, {0, 1e7},
    {0, 2e7}, {0, 2.5e7}, {0, 4e7}, {0, 5e7}, {0, 1e8}, {0, 2e8}, {0, 2.5e8}, {1, 5e8},
    {2, 1e9}, {2, 2e9}, {2, 2.5e9}, {2, 4e9}, {2, 5e9}, {2, 1e10}, {2, 2e10}, {2, 2.5e10},
    {2, 4e10}, {3, 5e10}};

// No 2.5e8 on this ladder: 4e8 is its real-time maximum.
constexpr vqscope_sample_rate_entry vq5840_sample_rates[31] = {
    {0, 20000}, {0, 25000}, {0, 40000}, {0, 50000}, {0, 100000}, {0, 200000}, {0, 250000},
    {0, 400000}, {0, 500000}, {0, 1e6}, {0, 2e6}, {0, 2.5e6}, {0, 4e6}, {0, 5e6}, {0, 1e7},
    {0, 2e7}, {0, 2.5e7}, {0, 4e7}, {0, 5e7}, {0, 1e8}, {0, 2e8}, {0, 4e8}, {1, 8e8},
    {2, 1.6e9}, {2, 2.4e9}, {2, 4e9}, {2, 8e9}, {2, 1.6e10}, {2, 2e10}, {2, 4e10}, {3, 8e10}};

constexpr vqscope_sample_rate_entry vq5110_sample_rates[22] = {
    {0, 10000}, {0, 20000}, {0, 50000}, {0, 100000}, {0, 200000}, {0, 500000}, {0, 1e6},
    {0, 2e6},   {0, 5e6},   {0, 1e7},   {0, 2e7},    {0, 5e7},    {0, 1e8},    {0, 2e8},
    {0, 5e8},   {1, 1e9},   {2, 2e9},   {2, 5e9},    {2, 1e10},   {2, 2e10},   {2, 5e10},
    {3, 1e11}};

constexpr double vq7320_ranges[3] = {0.008, 0.008, 50.0};  // step, minimum, maximum

}  // extern "C"

namespace vq {

namespace {

// ---- model codes, as the I/O library reports them ------------------------------------------

constexpr uint32_t kVq7310 = 0x12000101u;
constexpr uint32_t kVq7320 = 0x12000102u;
constexpr uint32_t kVq5820 = 0x12000201u;
constexpr uint32_t kVq5830 = 0x12000202u;
constexpr uint32_t kVq5840 = 0x12000204u;
// profile_of() compares whole codes, so a variant needs a row of its own even where it shares its
// rates with the plain model.
constexpr uint32_t kVq5820Fixed = 0x12010201u;
constexpr uint32_t kVq5830Fixed = 0x12010202u;
constexpr uint32_t kVq5840Fixed = 0x12010204u;
constexpr uint32_t kVq5820HighVoltage = 0x12020201u;
constexpr uint32_t kVq5830HighVoltage = 0x12020202u;
constexpr uint32_t kVq5840HighVoltage = 0x12020204u;
constexpr uint32_t kVq5110 = 0x12000401u;
// Taken from the public header, so the value is not fixed here; codes_unique() stops the build if
// it ever equals one of the codes above.
constexpr uint32_t kSimulated = VQSCOPE_MODEL_SIMULATED;

// ---- input ranges ---------------------------------------------------------------------------

constexpr double vq7310_vert_range_50[] = {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10};
constexpr double vq7310_vert_range_1M[] = {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1,
                                           2,      5,     10,   20,  40,   100};
// Entry kRangeFallbackEntry (index 6) is 1 V here, as on the other ladders except the high-voltage
// one. Inserting or removing a value before it changes where range stepping starts when the
// present range matches nothing.
constexpr double vq5800_vert_range_50[] = {0.01, 0.02, 0.04, 0.08, 0.2, 0.4, 1, 2, 5, 10};
constexpr double vq5800_vert_range_1M[] = {0.0125, 0.025, 0.05, 0.1, 0.2, 0.4, 1, 2, 5, 10, 25, 50};
constexpr double vq5800hv_vert_range_1M[] = {0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 8, 16, 40, 80, 200, 400};
constexpr double vq5110_vert_range_50[] = {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10};
constexpr double vq5110_vert_range_1M[] = {0.0125, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2,
                                           5,      10,    20,   40,  80,   200, 400};

// These arrays take their length from their initialisers, so a value dropped by mistake would
// still leave an ascending ladder. The counts catch that; change them together with the ladder.
static_assert(std::size(vq7310_vert_range_50) == 10 && std::size(vq7310_vert_range_1M) == 13 &&
              std::size(vq5800_vert_range_50) == 10 && std::size(vq5800_vert_range_1M) == 12 &&
              std::size(vq5800hv_vert_range_1M) == 12 && std::size(vq5110_vert_range_50) == 10 &&
              std::size(vq5110_vert_range_1M) == 15);

// ---- the shared parts of the rows -----------------------------------------------------------

constexpr SampleRates k7310Rates{vq7310_sample_rates, 2e9, 4e9};
// The spans refer to the ladder arrays without copying them, which works because the arrays have
// static storage. In the rows for listed hardware, max_real repeats the ladder's highest class-0
// rate and max_interleaved its class-1 rate, if it has one. complete() compares the two maxima
// only with each other, so edit them together with the ladder.
constexpr SampleRates k7320Rates{vq7320_sample_rates, 1e9, 1e9};
constexpr SampleRates k5820Rates{vq5820_sample_rates, 5e8, 1e9};
constexpr SampleRates k5830Rates{vq5830_sample_rates, 2.5e8, 5e8};
constexpr SampleRates k5840Rates{vq5840_sample_rates, 4e8, 8e8};
constexpr SampleRates k5110Rates{vq5110_sample_rates, 5e8, 1e9};
// A code not listed: the first ladder, and 1 GS/s whether interleaved or not.
constexpr SampleRates kOtherRates{vq7310_sample_rates, 1e9, 1e9};

constexpr Ranges k7310Ranges{vq7310_vert_range_50, vq7310_vert_range_1M, false};
// The ladders stay filled in although this model steps continuously, since complete() tests both
// of them in every row whatever the continuous flag says.
constexpr Ranges k7320Ranges{vq7310_vert_range_50, vq7310_vert_range_1M, true};
constexpr Ranges k5800Ranges{vq5800_vert_range_50, vq5800_vert_range_1M, false};
constexpr Ranges k5800HighVoltageRanges{vq5800_vert_range_50, vq5800hv_vert_range_1M, false};
constexpr Ranges k5110Ranges{vq5110_vert_range_50, vq5110_vert_range_1M, false};

//                                  interleave fixed  high-pass clock  fiducial
constexpr Features kPlain{             true,     false, false,    false, false};
constexpr Features k7310Features{      true,     false, false,    false, true};
constexpr Features k7320Features{      false,    false, true,     false, true};
// The rows with these features share their rates with the plain models, whose interleaved maximum
// is twice the real-time one (5e8 and 1e9 for k5820Rates). The false in the first column is what
// says these inputs never interleave.
constexpr Features kFixedFeatures{     false,    true,  false,    true,  true};
constexpr Features kSimulatedFeatures{ false,    false, false,    false, false};

//                                      trigger tables gain   A,B,N  ADC offset data
constexpr Calibration kNoCalibration{   false,  false, false, false, 2, OffsetData::kNone};
constexpr Calibration k7310Calibration{ false,  false, true,  false, 4, OffsetData::kBoth};
// The one row set with input tables, and it has no gain calibration; the other hardware sets have
// it the other way round.
constexpr Calibration k7320Calibration{ false,  true,  false, false, 2, OffsetData::kSecondOnly};
constexpr Calibration kWideCalibration{ false,  false, true,  false, 2, OffsetData::kSecondOnly};
// Differs from kWideCalibration only in the trigger adjustment. The values are positional and the
// first four are all bool, so two swapped columns would still compile.
constexpr Calibration kNarrowCalibration{true,  false, true,  false, 2, OffsetData::kSecondOnly};
// The fourth column and kBothWithArguments must change together, or complete() fails the build.
constexpr Calibration k5110Calibration{ false,  false, true,  true,  4, OffsetData::kBothWithArguments};

constexpr int kLimitBit9 = 512;
// Bit 10, used by the vq7310 row alone; the other rows and kUnknown use bit 9 (1 << 9 = 512).
constexpr int kLimitBit10 = 1024;

constexpr InputCount kIdn = InputCount::kFromIdentification;

// ---- the table ------------------------------------------------------------------------------

constexpr Profile kProfiles[] = {
    // code              family                      inputs  rates        ranges                  features            limit bit   fields calibration
    {kVq7310,            Family::k7310,              kIdn, k7310Rates, k7310Ranges,            k7310Features,      kLimitBit10, 6, k7310Calibration},
    {kVq7320,            Family::k7320,              kIdn, k7320Rates, k7320Ranges,            k7320Features,      kLimitBit9,  8, k7320Calibration},
    {kVq5820,            Family::k5800,              kIdn, k5820Rates, k5800Ranges,            kPlain,             kLimitBit9,  8, kWideCalibration},
    {kVq5830,            Family::k5800,              kIdn, k5830Rates, k5800Ranges,            kPlain,             kLimitBit9,  8, kWideCalibration},
    {kVq5840,            Family::k5800,              kIdn, k5840Rates, k5800Ranges,            kPlain,             kLimitBit9,  8, kWideCalibration},
    {kVq5820Fixed,       Family::k5800FixedFrontEnd, kIdn, k5820Rates, k5800Ranges,            kFixedFeatures,     kLimitBit9,  8, kNarrowCalibration},
    {kVq5830Fixed,       Family::k5800FixedFrontEnd, kIdn, k5830Rates, k5800Ranges,            kFixedFeatures,     kLimitBit9,  8, kNarrowCalibration},
    {kVq5840Fixed,       Family::k5800FixedFrontEnd, kIdn, k5840Rates, k5800Ranges,            kFixedFeatures,     kLimitBit9,  8, kNarrowCalibration},
    {kVq5820HighVoltage, Family::k5800HighVoltage,   kIdn, k5820Rates, k5800HighVoltageRanges, kPlain,             kLimitBit9,  8, kWideCalibration},
    {kVq5830HighVoltage, Family::k5800HighVoltage,   kIdn, k5830Rates, k5800HighVoltageRanges, kPlain,             kLimitBit9,  8, kWideCalibration},
    {kVq5840HighVoltage, Family::k5800HighVoltage,   kIdn, k5840Rates, k5800HighVoltageRanges, kPlain,             kLimitBit9,  8, kWideCalibration},
    {kVq5110,            Family::k5110,              kIdn, k5110Rates, k5110Ranges,            kPlain,             kLimitBit9,  8, k5110Calibration},
    {kSimulated,         Family::kSimulated,         InputCount::kSimulator,
                                                           kOtherRates, k7310Ranges,           kSimulatedFeatures, kLimitBit9,  8, kNoCalibration},
};

// Any code the table does not list.
constexpr Profile kUnknown{0, Family::kUnknown, kIdn, kOtherRates, k7310Ranges, kPlain, kLimitBit9, 8, kNoCalibration};

// ---- checks over the table ------------------------------------------------------------------

consteval bool ascending(std::span<const double> ladder) {
    // The negated comparison rejects equal neighbours as well as falling ones, and a NaN too,
    // since any comparison with it is false.
    for (std::size_t i = 1; i < ladder.size(); ++i)
        if (!(ladder[i - 1] < ladder[i])) return false;
    // Strictly longer than 6 means at least seven entries, so indexing a ladder with
    // kRangeFallbackEntry stays in bounds. This also rejects an empty ladder, which the loop
    // passes over.
    return ladder.size() > kRangeFallbackEntry;
}

// Orders by rate only; the class numbers are not looked at.
consteval bool ascending(std::span<const vqscope_sample_rate_entry> ladder) {
    for (std::size_t i = 1; i < ladder.size(); ++i)
        if (!(ladder[i - 1].rate < ladder[i].rate)) return false;
    // One entry is enough here, because the fallback index applies to range ladders and not to
    // rates.
    return !ladder.empty();
}

// Every field of a row holds a value a subsystem can use.
consteval bool complete(const Profile &p) {
    const Calibration &c = p.calibration;
    // Equal maxima are allowed, as k7320Rates and kOtherRates need. The code and the family are
    // left out so that kUnknown can pass the same test.
    return ascending(p.rates.ladder) && p.rates.max_real > 0 &&
           p.rates.max_interleaved >= p.rates.max_real && ascending(p.ranges.fifty_ohm) &&
           ascending(p.ranges.high_impedance) && (p.limit_event_bit == kLimitBit9 || p.limit_event_bit == kLimitBit10) &&
           (p.config_fields == 6 || p.config_fields == 8) && (c.converter_fields == 2 || c.converter_fields == 4) &&
           // Gain data with A, B, N goes with the offset data that carries them.
           (c.gain_arguments == (c.offset == OffsetData::kBothWithArguments));
}

// Adds what only a listed row must satisfy: a nonzero code and a known family. Code 0 stays
// reserved for kUnknown.
consteval bool every_row_complete() {
    for (const Profile &p : kProfiles)
        if (p.code == 0 || p.family == Family::kUnknown || !complete(p)) return false;
    return true;
}

// profile_of() returns the first match, so a second row with the same code would never be reached.
// Starting j at i + 1 compares each pair once and no row with itself.
consteval bool codes_unique() {
    for (std::size_t i = 0; i < std::size(kProfiles); ++i)
        for (std::size_t j = i + 1; j < std::size(kProfiles); ++j)
            if (kProfiles[i].code == kProfiles[j].code) return false;
    return true;
}

consteval bool one_simulated_row() {
    int n = 0;
    // A correct simulated row adds 1 and a faulty one adds 100, so the sum is 1 only for exactly
    // one correct row. Two correct rows give 2, one correct and one faulty give 101, none gives 0.
    for (const Profile &p : kProfiles)
        if (p.family == Family::kSimulated) n += p.code == kSimulated && p.inputs == InputCount::kSimulator ? 1 : 100;
    return n == 1;
}

// The checks are consteval, so a bad row stops the build and costs nothing at run time.
static_assert(every_row_complete(), "a row of the model table has a field missing or out of range");
static_assert(codes_unique(), "two rows of the model table share a code");
static_assert(one_simulated_row(), "the simulated instrument needs exactly one row of its own");
// kUnknown is not in kProfiles, so the loops above do not see it and it needs this test of its
// own.
static_assert(complete(kUnknown) && kUnknown.code == 0, "the unknown model's row is incomplete");

}  // namespace

// The order matches ContinuousRange: step, minimum, maximum. With step and minimum both 0.008, the
// maximum of 50 is exactly 6250 steps.
ContinuousRange continuous_range() { return {vq7320_ranges[0], vq7320_ranges[1], vq7320_ranges[2]}; }

// A linear search over thirteen rows. The reference points to static storage, so a caller may keep
// it for the life of the program.
const Profile &profile_of(uint32_t code) {
    for (const Profile &p : kProfiles)
        if (p.code == code) return p;
    // Lookup does not fail: an unlisted code, or 0, gets this row. Its code field is 0 rather than
    // the code asked for, so a caller that needs the original must keep it.
    return kUnknown;
}

// A view of the table in row order, without kUnknown.
std::span<const Profile> profiles() { return kProfiles; }

}  // namespace vq

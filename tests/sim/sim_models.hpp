// sim_models.hpp - the simulated models that the model-dependent tests run on, two-input and
// four-input, so that a refusal of a missing input cannot pass on one model by accident.
#pragma once

#include <ostream>
#include <string>

#include "support/standin.hpp"

namespace vqtest {

struct SimModel {
    const char *resource;
    int inputs;
    const char *name;  // the instance name in the test names
};

// A LAN instrument and a card with two inputs (a card has two whatever its model number), and
// a VXI instrument with four.
inline constexpr SimModel kSimModels[] = {
    {"SIM VQ7311 LAN", 2, "TwoInputsLan"},
    {"SIM VQ7312", 2, "TwoInputsCard"},
    {"SIM VQ7312 VXI", 4, "FourInputsVxi"},
};

// Test names and failure messages show the model, never the bytes of the row.
inline void PrintTo(const SimModel &model, std::ostream *os) { *os << model.resource; }
inline std::string sim_model_name(const ::testing::TestParamInfo<SimModel> &info) { return info.param.name; }

// Opens the row's model for each test and checks that it has the inputs the row says.
class SimModelTest : public ::testing::TestWithParam<SimModel> {
protected:
    void SetUp() override {
        ASSERT_EQ(vqscopeM_initialize(GetParam().resource, 0, 0, &handle_), 1);
        int inputs = 0, calc = 0, reference = 0;
        ASSERT_EQ(vqscopeM_num_of_chan(handle_, &inputs, &calc, &reference), 0);
        ASSERT_EQ(inputs, GetParam().inputs);
    }
    int handle() const { return handle_; }
    int inputs() const { return GetParam().inputs; }
    bool has_input(int channel) const { return channel >= 0 && channel < inputs(); }

private:
    int handle_ = -1;
};

}  // namespace vqtest

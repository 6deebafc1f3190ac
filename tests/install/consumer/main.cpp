// A C++ program built against an installed driver.
#include <iostream>
#include <string>
#include <vqscope.h>

int main() {
    int h = -1;
    char rev[VQSCOPE_TEXT_SIZE];
    char keyword[VQSCOPE_TEXT_SIZE];
    // Success is 1 here, not 0 as for the keyword call below. Each failing check exits with its
    // own number, so the exit code tells which one broke.
    if (vqscopeM_initialize("SIM VQ7311 PCI", 1, 1, &h) != 1) return 1;
    vqscopeM_driver_rev(h, rev);
    if (std::string(rev) != "Rev3.0 (Build 0)") return 2;
    if (vqscopeM_trigger_source_int_to_string(VQSCOPE_TRIGGER_SOURCE_INP1, keyword) != 0 ||
        std::string(keyword) != "INP1")
        return 3;
    std::cout << "c++ ok " << rev << "\n";
    return vqscopeM_close(h);
}

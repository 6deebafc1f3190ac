"""Open an instrument, say what it is, close it.

    python3 open_identify.py [RESOURCE [MISSING_RESOURCE]]

RESOURCE defaults to "SIM VQ7312 VXI", the simulated four-input VXI card; give your card's
resource string (for example "PXI0::3::INSTR") to run the same script on it. First the script
opens MISSING_RESOURCE (default "PXI0::99::INSTR"), where no card answers, to show what a
failed open looks like: a vqscope.Error with the status and what it means.
"""
import sys

import vqscope

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"
missing = sys.argv[2] if len(sys.argv) > 2 else "PXI0::99::INSTR"

try:
    with vqscope.Scope(missing):
        pass  # someone has a card there after all
except vqscope.Error as error:
    # .status is the driver's code, .text what it means for this call (str(error) says both).
    print("open %-22s failed, status %d: %s" % (missing, error.status, error.text))

# The with-block closes the session however it ends. id_query refuses an instrument that is not
# one of ours; reset starts from the default settings.
with vqscope.Scope(resource, id_query=True, reset=True) as scope:
    print("open %-22s ok, %s instrument" % (resource, "simulated" if scope.simulated else "hardware"))
    maker, model = scope.idn.split(",")[:2]  # "*IDN?": maker,model,serial-or-firmware
    print("identification  %s" % scope.idn)
    print("maker           %s" % maker)
    print("model           %s" % model)
    print("inputs          %d" % scope.inputs)
    print("driver          %s" % scope.driver_revision)
    print("model code      0x%08X" % scope.model)

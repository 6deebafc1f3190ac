#!/usr/bin/env python3
"""Writes the reliability registry: one entry per public function, read from the headers.

Every `vqscopeM_` function that takes an instrument handle becomes an entry saying how to call it
with valid arguments and sentinel-filled outputs; every `vqscopeM_` function without a handle an
entry of the free table; every `vqscopesim_` function becomes an entry for the simulator fuzz
target. The fault sweep, the hostile-reply tables, the bad-argument tables, the null-output sweep
and the fuzz targets all run over these entries, so a function added to a header is covered the
next time the suite is built.

What a parameter is comes from the function description only (vqscope_api.parse): its role
("out"/"inout" outputs), whether null is documented for it (@vqnull), and for a code its set
(@vqcodes), whose every member is a path the null sweep takes.

Arguments come from the defaults by parameter name below; OVERRIDES holds the few functions that
need other arguments, larger buffers, fixed replies or have failures they are meant to ignore.

    gen_sweep.py API_READER OUTPUT.cpp HEADER...
"""
import importlib
import os
import re
import sys

# ---- argument defaults ----------------------------------------------------------------------
# Valid values that take a function's main path: a channel keyword, a trigger source with a
# level of its own, a calc channel for the calc functions, the gate variant of the measurement
# method, and so on. Looked up by (type, name), then by name, then by type.
BY_TYPE_NAME = {
    ("double", "first"): 10.0,
    ("double", "second"): 20.0,
    ("int", "first"): 0,
    ("int", "second"): 1,
    ("uint32_t", "first"): 1,
    ("uint32_t", "last"): 10,
    ("unsigned", "first"): 1,
    ("unsigned", "last"): 10,
    ("uint32_t", "points"): 1000,
    ("int", "points"): 16,
}
BY_NAME = {
    "channel": 0, "calc": 4, "source": 10, "line": 1, "measurement": 2, "reference": 8,
    "lower_reference": 8, "upper_reference": 9, "function": 0, "window": 0, "format": 0,
    "state": 1, "value": 1, "number": 1, "list": 0, "entry": 0, "cursor": 1, "digitizer": 1,
    "digitizer1": 1, "digitizer2": 1, "n": 1, "method": 1, "mode": 0, "kind": 0, "gate_kind": 1,
    "type": 1, "coupling": 2, "filter": 1, "standard": 1, "field": 1, "slope": 0, "polarity": 1,
    "view": 1, "edge": 1, "rank": 1, "mask": 1, "truth": 1, "calibration": 1, "converter": 1,
    "location": 1, "selector": 1, "operation": 0, "step": 1, "direction": 1, "count": 1,
    "limit": 0, "level_flag": 1, "scale": 1, "condition": 0, "number_format": 0, "bits": 16,
    "continuous": 1, "sweep_mode": 1, "enable": 1, "pulse_mode": 0, "status_byte": 1,
    "frequency": 1, "test": 1, "questionable": 1, "voltage": 1, "requested": 1000,
    "divider": 2, "impedance": 50.0, "attenuation": 1.0, "range": 1.0, "level": 0.5,
    "start": 0.0, "stop": 1e-6, "time": 1e-6, "period": 1e-3,
}
BY_TYPE = {"int": 1, "unsigned": 1, "uint32_t": 1, "uint16_t": 1, "int32_t": 1, "double": 1.0}

KINDS = {"int": "Int", "unsigned": "UInt", "unsigned int": "UInt", "uint32_t": "UInt",
         "uint16_t": "U16", "int32_t": "I32", "double": "Double", "float": "Float",
         "char": "Char", "void": "Void"}

# ---- models ---------------------------------------------------------------------------------
# Read from the driver's model table, so that a model added there is swept without an edit here.
MODEL_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "core", "models.cpp")


def read_model_table(path):
    """The named model codes of the table, and its rows' (code name, family) in table order."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    codes = {name: int(value, 16)
             for name, value in re.findall(r"constexpr uint32_t (k\w+) = (0x[0-9a-fA-F]+)u;", text)}
    table = re.search(r"constexpr Profile kProfiles\[\] = \{(.*?)\n\};", text, re.S)
    if not codes or not table:
        raise SystemExit("gen_sweep.py: no model table in %s" % path)
    rows = re.findall(r"^\s*\{(k\w+),\s*Family::(k\w+)", table.group(1), re.M)
    unknown = [name for name, _ in rows if name not in codes and name != "kSimulated"]
    if unknown:
        raise SystemExit("gen_sweep.py: model rows without a code constant: %s" % ", ".join(unknown))
    return codes, rows


MODEL_CODES, MODEL_ROWS = read_model_table(MODEL_TABLE)


def model(name):
    """The code of a model named as in the table (kVq5110)."""
    if name not in MODEL_CODES:
        raise SystemExit("gen_sweep.py: %s is not a model of %s" % (name, MODEL_TABLE))
    return MODEL_CODES[name]


def first_of_each_family(rows):
    seen, codes = set(), []
    for name, family in rows:
        if family in seen or family == "kSimulated":
            continue
        seen.add(family)
        codes.append(model(name))
    return codes


# Model codes each hardware entry is swept on: the first of each family in the table.
MODELS = first_of_each_family(MODEL_ROWS)

# Ops whose failure the channel-count and interleaving helpers are meant to swallow: the
# identification read behind the channel count and the channel-state reads behind
# vqscopeM_may_interleave (its callers count a failure as "interleaving possible").
INTERLEAVE_OPS = r"^(\*IDN\?|INP[1-4]\?)$"

# ---- overrides --------------------------------------------------------------------------------
# args:        parameter -> value, or a pointer given as ("in"|"out"|"inout", element count,
#              initial element value) / ("bytes", count) for raw buffers
# untouched:   "all"  every output must stay as the caller set it after any failure
#              "none" outputs are not checked (in/out arguments, documented partial writes)
#              default: untouched until a reply has been read, afterwards only values of the
#              clean run may appear (aggregates write the outputs of the steps that succeeded)
# partial:     outputs that may be written before a later step fails (documented)
# tolerate:    regex over the failing op (the command text, for a reply the query text, or
#              "@KIND") whose failure the function is documented to ignore or may ignore
# replies:     fixed answers {query text: reply}
# models:      model codes to sweep instead of MODELS
# reject:      [(param, [bad values], hardware status, simulated status or None)]: codes the
#              function checks inline (the conversions of the name tables are found by probing)
# text:        (in args) ("text", "...") an input text buffer holding that text
# sim_unchecked: params the simulated path hands to its twin unconverted
# probe_skip:  params not probed for a name-table conversion (used only inside a nested query
#              whose failure the function ignores)
# clean_status: the status a clean call gives on the stand-in when it cannot serve the call
# variants:    {suffix: overrides} further entries with other arguments
SKIP = {
    "vqscopeM_lock_session": "takes a lock and does no I/O (covered by concurrency_test.cpp)",
    "vqscopeM_unlock_session": "gives back a lock the sweep never took (covered by concurrency_test.cpp)",
    "vqscopeM_init": "opens an instrument: there is no handle to fail before the call "
                     "(the add failure is covered by open_test.cpp)",
    "vqscopeM_initialize": "as vqscopeM_init",
    "vqscopeM_card": "opens and closes enumerated cards on handles that exist only inside the call "
                     "(covered by open_test.cpp)",
}

WAVEFORM_KIND16 = "16,4,1,1e-06,0,0.01,0"

OVERRIDES = {
    # The count is written when it exceeds the capacity (-905), the codes read before a failure.
    "vqscopeM_errors_sized": {"args": {"capacity": 1, "codes": ("out", 1, 0)}, "partial": ["count", "codes"]},
    "vqscopeM_capture_waveform": {"args": {"limit": 0}},
    "vqscopeM_horizontal_next_sample_rate": {
        "args": {"current": ("in", 1, 1e6)},
        "replies": {"AVER?;AVER:TYPE?": "1;SCAL"},
    },
    "vqscopeM_horizontal_range_increment": {
        "args": {"virtual_points": ("inout", 1, 0)},
        "untouched": "none",
        "tolerate": INTERLEAVE_OPS,
        "replies": {"AVER?;AVER:TYPE?": "1;SCAL", "SWE:POIN?": "1000", "SWE:CLOC:FREQ?": "1e+06"},
    },
    "vqscopeM_get_max_real_rate": {"tolerate": INTERLEAVE_OPS},
    "vqscopeM_interleaving": {"tolerate": INTERLEAVE_OPS, "untouched": "all"},
    "vqscopeM_errors": {
        # The caller sizes the codes array from the count the instrument reports.
        "args": {"codes": ("out", 1, 0)},
        "hostile_skip": [0],
        "partial": ["count"],
    },
    "vqscopeM_test_report": {"variants": {"selector2": {"args": {"selector": 2},
                                                        "tolerate": r"^\*IDN\?$"}}},
    "vqscopeM_test_count": {"variants": {"selector2": {"args": {"selector": 2},
                                                       "tolerate": r"^\*IDN\?$"}}},
    "vqscopeM_single_digitizer_register_enable": {"tolerate": r"^\*IDN\?$"},
    "vqscopeM_single_digitizer_register_enable_query": {"tolerate": r"^\*IDN\?$"},
    "vqscopeM_single_digitizer_register_query": {"tolerate": r"^\*IDN\?$"},
    "vqscopeM_single_digitizer_register_condition_query": {"tolerate": r"^\*IDN\?$"},
    "vqscopeM_status": {"tolerate": r"^\*IDN\?$",
                        "variants": {"condition": {"args": {"condition": 1}}}},
    "vqscopeM_event_status_enable": {"tolerate": r"^\*IDN\?$"},
    "vqscopeM_event_status_enable_query": {"tolerate": r"^\*IDN\?$"},
    # Outputs written only after every read succeeded.
    "vqscopeM_num_of_chan": {"untouched": "all"},
    "vqscopeM_chassis_type": {"untouched": "all"},
    "vqscopeM_single_input_coupling_query": {"untouched": "all"},
    "vqscopeM_capture_complete_query": {"untouched": "all"},
    "vqscopeM_trigger_event_query": {"untouched": "all"},
    "vqscopeM_calculate_limit_test_event": {"untouched": "all"},
    # Documented partial writes before a keyword is rejected.
    "vqscopeM_format_data_query": {"partial": ["bits"]},
    "vqscopeM_single_calculate_function_query": {"partial": ["first", "second"]},
    # The aggregates built on the function query: its first operand is their source.
    "vqscopeM_calculate_function_query": {"partial": ["first", "second"]},
    "vqscopeM_calculate_fft_query": {"partial": ["source"]},
    "vqscopeM_calculate_time_transform_query": {"partial": ["source"]},
    "vqscopeM_calculate_limit_test_query": {"partial": ["source"]},
    "vqscopeM_calculate_mask_test_query": {"partial": ["source"]},
    "vqscopeM_measure_list_measurement_query": {"partial": ["channel"]},
    "vqscopeM_calculate_mask_test_gate": {
        "variants": {"time": {"args": {"kind": 0}}, "frequency": {"args": {"kind": 2}},
                     "cursors": {"args": {"kind": 3}}},
        "args": {"kind": 1},
        "reject": [("kind", [4, -1, 1000], -220, -220)],
    },
    "vqscopeM_calculate_mask_test_gate_query": {"args": {"kind": 1},
                                                "variants": {"time": {"args": {"kind": 0}},
                                                             "frequency": {"args": {"kind": 2}}}},
    "vqscopeM_measure_method": {"variants": {"frequency": {"args": {"gate_kind": 2}},
                                             "cursors": {"args": {"gate_kind": 3}},
                                             "time": {"args": {"gate_kind": 0}}}},
    "vqscopeM_calculate_mask_test_method": {"reject": [("method", [2, -1, 1000], -902, -902)]},
    "vqscopeM_output_trigger_mode": {"reject": [("mode", [3, -1, 1000], -902, -902)]},
    "vqscopeM_output_trigger_mode_query": {"reject": [("line", [8, -1, 1000], -220, -220)]},
    "vqscopeM_save_recall_state": {"reject": [("operation", [2, -1], -220, 0)],
                                   "variants": {"recall": {"args": {"operation": 1}}}},
    "vqscopeM_single_calculate_function": {
        "reject": [("function", [14, 1000], -220, None)],
        "sim_unchecked": ["calc", "first", "second"],
        "variants": {"noop": {"args": {"function": 13}}, "fft": {"args": {"function": 9}}},
    },
    "vqscopeM_calculate_function": {"sim_unchecked": ["calc", "first", "second"],
                                    "reject": [("function", [14, -1], -220, None)]},
    "vqscopeM_fiducial_source": {"sim_unchecked": ["source"]},
    "vqscopeM_output_external": {"variants": {"pulse": {"args": {"source": 8}}}},
    "vqscopeM_trigger_video": {"variants": {"nolevel": {"args": {"level_flag": 2}}}},
    "vqscopeM_acquisition": {"variants": {"plain": {"args": {"type": 0}}}},
    "vqscopeM_single_acquisition_type": {"variants": {"plain": {"args": {"type": 0}}}},
    "vqscopeM_calibrate_gain_adjust": {"models": [model("kVq5110"), model("kVq5820"), model("kVq7310")]},
    "vqscopeM_calibrate_offset_data_query": {"models": [model("kVq7310"), model("kVq5110"), model("kVq7320"),
                                                        model("kVq5820")]},
    "vqscopeM_calibrate_gain_data_query": {"models": [model("kVq7310"), model("kVq5110"), model("kVq5820")]},
    "vqscopeM_calibrate_adc_data_query": {"models": [model("kVq7310"), model("kVq5110"), model("kVq5820")]},
    # Waveform transfers: buffers sized for the default point counts.
    "vqscopeM_read_waveform": {
        "args": {"volts": ("out", 1, 0), "times": ("out", 1, 0), "type": 1},
        "untouched": "all",
        "reject": [("type", [5, 1000], -220, None)],
        "sim_unchecked": ["channel"],
        "variants": {
            "calc16": {"replies": {"TRAC:PRE? INP1": WAVEFORM_KIND16},
                       "args": {"volts": ("out", 4, 0), "times": ("out", 4, 0)},
                       # The revision and display-format reads of the scaling are not checked.
                       "tolerate": r"^(@REVISION|INP1:FORM\?)$"},
            "real64": {"args": {"type": 4}},
        },
    },
    # The sized read writes the record's length when it exceeds the capacity (-905).
    "vqscopeM_read_waveform_sized": {
        "args": {"volts": ("out", 1, 0), "times": ("out", 1, 0), "type": 1, "capacity": 1},
        "partial": ["points"],
        "reject": [("type", [5, 1000], -220, None)],
        "sim_unchecked": ["channel"],
        "variants": {
            "calc16": {"replies": {"TRAC:PRE? INP1": WAVEFORM_KIND16},
                       "args": {"volts": ("out", 4, 0), "times": ("out", 4, 0), "capacity": 4},
                       "tolerate": r"^(@REVISION|INP1:FORM\?)$"},
            "real64": {"args": {"type": 4}},
        },
    },
    "vqscopeM_download_record": {
        "args": {"count": 4, "buffer": ("bytes", 8), "type": 1, "stop": 3e-6},
        "partial": ["buffer"],
        "reject": [("type", [5, 1000], -220, None)],
        "sim_unchecked": ["channel"],
    },
    "vqscopeM_upload_record": {
        "args": {"count": 4, "raw": ("bytes", 8), "type": 1, "kind": 1, "channel": 8},
        "reject": [("type", [5, 1000], -220, None)],
    },
    "vqscopeM_load_waveform": {
        "args": {"count": 4, "volts": ("in", 4, 0.25), "type": 1, "kind": 1, "channel": 8},
        "reject": [("type", [5, 1000], -220, None)],
        "sim_unchecked": ["channel"],
    },
    "vqscopeM_store_reference_waveform": {"args": {"destination": 8}},
    "vqscopeM_convert_code_to_volt": {
        "args": {"points": 4, "kind": 1, "type": 1, "raw": ("bytes", 8), "volts": ("out", 4, 0)},
        "reject": [("type", [5, 1000], -220, -220)],
        # The channel only names the display format read for calc records, whose failure the
        # conversion ignores (it falls back to the plain scaling).
        "probe_skip": ["channel"],
        "variants": {"calc16": {"args": {"kind": 16}, "reject": [],
                                "tolerate": r"^(@REVISION|INP1:FORM\?)$"}},
    },
    # The address of the measured reference frequency lies outside the stand-in's memory.
    "vqscopeM_calibrate_reference_frequency_query": {"clean_status": -1004},
    # The simulated step goes to its twin with the channel index as given.
    "vqscopeM_input_range_increment": {"sim_unchecked": ["channel"]},
    # The simulator's test signals: an instrument's handle is refused (-220) with nothing sent.
    "vqscopeM_sim_signal": {"clean_status": -220, "reject": [("channel", [4, -1, 1000], -220, -220)]},
    "vqscopeM_sim_noise": {"clean_status": -220},
    "vqscopeM_sim_measurements": {"clean_status": -220},
    "vqscopeM_sim_measurements_query": {"clean_status": -220},
}

# Functions without a handle: how to reach the path where they would write their outputs.
FREE_OVERRIDES = {
    "vqscopeM_init": {"args": {"resource": ("text", "PXI0::9::INSTR")},
                      "variants": {"simulated": {"args": {"resource": ("text", "SIM VQ7312 VXI")}}}},
    "vqscopeM_initialize": {"args": {"resource": ("text", "PXI0::9::INSTR")},
                            "variants": {"simulated": {"args": {"resource": ("text", "SIM VQ7312 VXI")}}}},
    "vqscopeM_channel_string_to_int": {"args": {"keyword": ("text", "INP2")}},
    "vqscopeM_trigger_source_string_to_int": {"args": {"keyword": ("text", "EXT")}},
    "vqscopeM_trigger_output_string_to_int": {"args": {"keyword": ("text", "ECLT1")}},
    "vqscopeM_output_source_string_to_int": {"args": {"keyword": ("text", "PCOM")}},
    "vqscopeM_measurement_string_to_int": {"args": {"keyword": ("text", "PTP")}},
    "vqscopeM_status_text": {"args": {"size": 256}},
}

# Simulator functions the fuzz target drives by hand (their buffers depend on other arguments).
SIM_MANUAL = {
    "vqscopesim_read_waveform", "vqscopesim_download_record", "vqscopesim_upload_record",
    "vqscopesim_load_waveform", "vqscopesim_initialize", "vqscopesim_errors",
}


def load_reader(path):
    # The header reader the Python binding's generator uses, from the directory it lives in.
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    return importlib.import_module("vqscope_api")


def default_value(ptype, name):
    if (ptype, name) in BY_TYPE_NAME:
        return BY_TYPE_NAME[(ptype, name)]
    if name in BY_NAME:
        value = BY_NAME[name]
        return float(value) if ptype == "double" else int(value)
    return BY_TYPE.get(ptype, 1)


def cxx_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def merge(base, extra):
    out = dict(base)
    for key, value in extra.items():
        if key == "args":
            args = dict(out.get("args", {}))
            args.update(value)
            out["args"] = args
        elif key != "variants":
            out[key] = value
    return out


class Writer:
    def __init__(self, reader, constants, prefixes):
        self.calls = []
        self.entries = {"hardware": [], "sim": [], "free": []}
        self.notes = []
        self.reader = reader
        self.constants = constants
        self.prefixes = prefixes  # every code set the description names

    def codes_of(self, p):
        """Every member of a value parameter's code set, in order; none without @vqcodes."""
        if p.pointer or not p.codes:
            return []
        members = sorted(set(self.reader.code_set(self.constants, p.codes, self.prefixes).values()))
        if not members:
            raise SystemExit("gen_sweep.py: code set %s names no constants" % p.codes)
        return members

    def entry(self, family, fn, name, options, skip_handle):
        params = fn.params[1:] if skip_handle else fn.params
        known = {p.name for p in params}
        for arg in options.get("args", {}):
            if arg not in known:
                raise SystemExit("gen_sweep.py: %s has no parameter %r" % (fn.name, arg))
        index = len(self.calls)
        specs, exprs = [], []
        for i, p in enumerate(params):
            kind = KINDS.get(p.type)
            if kind is None:
                raise SystemExit("gen_sweep.py: %s: parameter type %r unknown" % (fn.name, p.type))
            given = options.get("args", {}).get(p.name)
            if p.pointer == 0:
                value = given if given is not None else default_value(p.type, p.name)
                specs.append('{%s, vqrel::Role::Value, vqrel::Kind::%s, 0, %r, false, {%s}}'
                             % (cxx_string(p.name), kind, float(value),
                                ", ".join(str(c) for c in self.codes_of(p))))
                exprs.append("c.arg<%s>(%d)" % (p.type, i))
                continue
            if p.pointer > 1:
                raise SystemExit("gen_sweep.py: %s: pointer to pointer" % fn.name)
            text = "nullptr"
            if isinstance(given, tuple) and given[0] == "bytes":
                role, count, init = ("In" if p.const else "Out"), given[1], 0
                kind = "Byte"
            elif isinstance(given, tuple) and given[0] == "text":
                role, count, init, text = "In", 256, 0, cxx_string(given[1])
            elif isinstance(given, tuple):
                role = {"in": "In", "out": "Out", "inout": "InOut"}[given[0]]
                count, init = given[1], given[2]
            else:
                role = "In" if p.const else "Out"
                count = p.array or (256 if p.type == "char" else (64 if p.type == "void" else 1))
                init = 0.5 if role == "In" else 0
                if p.type == "void":
                    kind = "Byte"
            refuses_null = p.role in ("out", "inout") and not p.nullable
            specs.append('{%s, vqrel::Role::%s, vqrel::Kind::%s, %d, %r, %s, {}, %s}'
                         % (cxx_string(p.name), role, kind, count, float(init),
                            "true" if refuses_null else "false", text))
            ctype = p.type
            if p.const:
                exprs.append("c.in<%s>(%d)" % (ctype, i))
            else:
                exprs.append("c.out<%s>(%d)" % (ctype, i))
        args = (["c.handle"] if skip_handle else []) + exprs
        self.calls.append("static double call_%d(vqrel::Call &%s) { return %s(%s); }"
                          % (index, "c" if args else "", fn.name, ", ".join(args)))
        models = options.get("models", MODELS)
        rejects = []
        for param, values, hw, sim in options.get("reject", []):
            if param not in known:
                raise SystemExit("gen_sweep.py: %s reject: no parameter %r" % (fn.name, param))
            rejects.append("{%s, {%s}, %d, %s}" % (
                cxx_string(param), ", ".join(str(v) for v in values), hw,
                "std::optional<int>()" if sim is None else "std::optional<int>(%d)" % sim))
        replies = ", ".join("{%s, %s}" % (cxx_string(q), cxx_string(r))
                            for q, r in options.get("replies", {}).items())
        untouched = {"all": "All", "none": "None"}.get(options.get("untouched"), "Auto")
        self.entries[family].append(
            "{%s, %s, %s, %s, call_%d, {%s}, vqrel::Untouched::%s, {%s}, %s, {%s}, {%s}, {%s}, {%s}, {%s}, {%s}, %s}"
            % (cxx_string(name), cxx_string(fn.name),
               "vqrel::present(reinterpret_cast<const void *>(&%s))" % fn.name,
               "true" if fn.result == "double" else "false", index, ", ".join(specs), untouched,
               ", ".join(cxx_string(p) for p in options.get("partial", [])),
               cxx_string(options.get("tolerate", "")), replies,
               ", ".join("0x%08xu" % m for m in models), ", ".join(rejects),
               ", ".join(cxx_string(p) for p in options.get("sim_unchecked", [])),
               ", ".join(str(i) for i in options.get("hostile_skip", [])),
               ", ".join(cxx_string(p) for p in options.get("probe_skip", [])),
               "std::optional<int>(%d)" % options["clean_status"] if "clean_status" in options
               else "std::optional<int>()"))


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__)
    reader = load_reader(argv[1])
    functions, _ = reader.parse(argv[3:])
    constants = reader.constants(argv[3:])
    w = Writer(reader, constants, sorted({p.codes for fn in functions for p in fn.params if p.codes}))
    seen = set()
    for fn in functions:
        if fn.name in seen:
            continue
        seen.add(fn.name)
        if fn.name.startswith("vqscopeM_"):
            if not fn.params or fn.params[0].name != "handle" or fn.params[0].pointer:
                # Name conversions and other calls without an instrument.
                options = FREE_OVERRIDES.get(fn.name, {})
                w.entry("free", fn, fn.name, options, False)
                for suffix, extra in options.get("variants", {}).items():
                    w.entry("free", fn, fn.name + "__" + suffix, merge(options, extra), False)
                continue
            if fn.name in SKIP:
                w.notes.append("%s: %s" % (fn.name, SKIP[fn.name]))
                continue
            options = OVERRIDES.get(fn.name, {})
            w.entry("hardware", fn, fn.name, options, True)
            for suffix, extra in options.get("variants", {}).items():
                w.entry("hardware", fn, fn.name + "__" + suffix, merge(options, extra), True)
        elif fn.name.startswith("vqscopesim_") and fn.name not in SIM_MANUAL:
            w.entry("sim", fn, fn.name, {}, False)
    unknown = (set(OVERRIDES) | set(FREE_OVERRIDES)) - seen
    headers = sorted({fn.header for fn in functions})
    with open(argv[2], "w", encoding="utf-8") as out:
        out.write("// Generated by tests/reliability/gen_sweep.py from the public headers; "
                  "do not edit.\n")
        out.write("#include \"reliability/registry.hpp\"\n\n#include \"vqscope.h\"\n"
                  "#include \"vqscopesim.h\"\n\n")
        # Plain references: a function declared in a header but not defined fails the link
        # of the sweep, as it fails the exports test.
        out.write("namespace {\n\n")
        out.write("\n".join(w.calls))
        out.write("\n\n}  // namespace\n\nnamespace vqrel {\n\n")
        for family in ("hardware", "sim", "free"):
            out.write("const std::vector<Entry> &%s_entries() {\n    static const "
                      "std::vector<Entry> entries = {\n" % family)
            for text in w.entries[family]:
                out.write("        %s,\n" % text)
            out.write("    };\n    return entries;\n}\n\n")
        out.write("const std::vector<std::pair<std::string, int>> &driver_status_codes() {\n"
                  "    static const std::vector<std::pair<std::string, int>> codes = {\n")
        for cname, value in sorted(constants.items(), key=lambda item: -item[1]):
            if cname in ("VQSCOPE_SUCCESS", "VQSCOPE_SIMULATED") or cname.startswith("VQSCOPE_ERROR_"):
                out.write("        {%s, %d},\n" % (cxx_string(cname), value))
        out.write("    };\n    return codes;\n}\n\n")
        out.write("const std::vector<std::string> &registry_notes() {\n"
                  "    static const std::vector<std::string> notes = {\n")
        for note in w.notes:
            out.write("        %s,\n" % cxx_string(note))
        for name in sorted(unknown):
            out.write("        %s,\n" % cxx_string(name + ": override waits for its declaration"))
        out.write("    };\n    return notes;\n}\n\n}  // namespace vqrel\n")
    print("gen_sweep.py: %d hardware entries, %d free entries, %d simulator entries from %d headers"
          % (len(w.entries["hardware"]), len(w.entries["free"]), len(w.entries["sim"]), len(headers)))


if __name__ == "__main__":
    main(sys.argv)

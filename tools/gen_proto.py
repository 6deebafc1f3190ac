#!/usr/bin/env python3
"""Generates the gRPC interface of vqscope-server from the public headers: one .proto file and
one service per header (so the generated code compiles in parallel), the C++ service classes
that call the driver, and a Python table of every remote function.

    tools/gen_proto.py OUTDIR include/vqscope_*.h
    tools/gen_proto.py --list include/vqscope_*.h    # the headers that give a service

Every exported function becomes one RPC named after it (vqscopeM_read_waveform: ReadWaveform)
with a request of its input arguments and a response of its status and its outputs, under the
argument names of the header. Which arguments are inputs and which outputs, and which are
arrays, comes from the function description (the header reader's Param.role and Param.length):
an [out] pointer is an output, [in,out] both. The functions in CUSTOM are declared here but
served by hand-written code: they open or close sessions, stream records, size buffers from the
request or hold session locks.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vqscope_api  # noqa: E402

PREFIX = "vqscopeM_"
PACKAGE = "vqscope.rpc"

# C base type: (proto type, C++ variable type)
TYPES = {
    "int": ("int32", "int"), "int32_t": ("int32", "int32_t"), "unsigned": ("uint32", "unsigned"),
    "unsigned int": ("uint32", "unsigned"), "uint32_t": ("uint32", "uint32_t"),
    "uint16_t": ("uint32", "uint16_t"), "double": ("double", "double"),
}

# Hand-written in server/: name -> (request fields, response fields, streaming) where each field
# is (proto type, name); streaming is "server", "client" or "".
CUSTOM = {
    "vqscopeM_init": ([("string", "resource"), ("int32", "id_query"), ("int32", "reset"),
                       ("uint32", "interface_type")],
                      [("uint32", "model"), ("int32", "handle")], ""),
    "vqscopeM_initialize": ([("string", "resource"), ("int32", "id_query"), ("int32", "reset")],
                            [("int32", "handle")], ""),
    "vqscopeM_close": ([("int32", "handle")], [], ""),
    # The record comes back in chunks; the first also carries the status and the point count.
    # Doubles travel as bytes of packed little-endian doubles: on the wire the same as a packed
    # repeated double, but copied in one piece where a repeated field is taken point by point.
    "vqscopeM_read_waveform": ([("int32", "handle"), ("int32", "channel"), ("uint32", "type"),
                                ("bool", "with_times")],
                               [("uint32", "points"), ("bytes", "volts"), ("bytes", "times")], "server"),
    "vqscopeM_download_record": ([("int32", "handle"), ("int32", "channel"), ("uint32", "count"),
                                  ("double", "start"), ("double", "stop"), ("uint32", "type")],
                                 [("bytes", "buffer"), ("uint32", "points")], "server"),
    # The first message names the record; every message may carry a chunk of it.
    "vqscopeM_load_waveform": ([("int32", "handle"), ("int32", "channel"), ("bytes", "volts"),
                                ("int32", "kind"), ("uint32", "count"), ("int32", "attribute"),
                                ("uint32", "type"), ("double", "x_increment"), ("double", "x_origin"),
                                ("double", "y_increment"), ("double", "y_origin")], [], "client"),
    "vqscopeM_upload_record": ([("int32", "handle"), ("int32", "channel"), ("bytes", "raw"),
                                ("int32", "kind"), ("uint32", "count"), ("int32", "attribute"),
                                ("uint32", "type"), ("double", "x_increment"), ("double", "x_origin"),
                                ("double", "y_increment"), ("double", "y_origin")], [], "client"),
    "vqscopeM_convert_code_to_volt": ([("int32", "handle"), ("int32", "channel"), ("bytes", "raw"),
                                       ("uint32", "type"), ("int32", "kind"), ("int32", "attribute"),
                                       ("uint32", "points"), ("double", "y_increment"),
                                       ("double", "y_origin"), ("double", "x_increment"),
                                       ("double", "x_origin")],
                                      [("repeated double", "volts")], ""),
    # Session locks are held by the server for the client, not by the worker thread that runs
    # the call (which would keep the driver's lock after the call returns).
    "vqscopeM_lock_session": ([("int32", "handle"), ("int32", "caller_has_lock")],
                              [("int32", "caller_has_lock")], ""),
    "vqscopeM_unlock_session": ([("int32", "handle"), ("int32", "caller_has_lock")],
                                [("int32", "caller_has_lock")], ""),
    # The code array is sized by the count the instrument reports, so the server sizes it.
    "vqscopeM_errors": ([("int32", "handle")], [("int32", "count"), ("repeated int32", "codes")], ""),
    "vqscopeM_errors_sized": ([("int32", "handle"), ("int32", "capacity")],
                              [("int32", "count"), ("repeated int32", "codes")], ""),
    # As ReadWaveform, into arrays of the capacity asked for; points is the record's length
    # (also when it exceeds the capacity and nothing else comes).
    "vqscopeM_read_waveform_sized": ([("int32", "handle"), ("int32", "channel"), ("uint32", "type"),
                                      ("uint32", "capacity"), ("bool", "with_times")],
                                     [("uint32", "points"), ("bytes", "volts"), ("bytes", "times")], "server"),
}

CPP_KEYWORDS = {"and", "auto", "bool", "case", "char", "class", "default", "delete", "do", "double",
                "else", "enum", "float", "for", "if", "int", "long", "new", "not", "operator", "or",
                "private", "public", "register", "return", "short", "signed", "sizeof", "static",
                "struct", "switch", "template", "this", "union", "unsigned", "void", "while", "xor"}


def rpc_name(function):
    return "".join(w.capitalize() for w in function[len(PREFIX):].split("_"))


def subsystem(header):
    base = os.path.basename(header)[:-2]  # vqscope_core
    return base, base.split("_", 1)[1].capitalize()


def field_name(param):
    # "status" is the return value in every response.
    return param.name + "_words" if param.name == "status" else param.name


def accessor(name):
    return name + "_" if name in CPP_KEYWORDS else name


class Arg:
    """One argument as the RPC sees it, from the function description."""

    def __init__(self, function, param):
        self.param = param
        self.name = field_name(param)
        if param.type == "char":
            self.proto, self.ctype = "string", "char"
        elif param.type in TYPES:
            self.proto, self.ctype = TYPES[param.type]
        else:
            raise SystemExit("%s: no RPC mapping for %s %s" % (function.name, param.c_type(), param.name))
        if param.pointer > 1:
            raise SystemExit("%s: unsupported argument %s" % (function.name, param.name))
        if param.pointer and not param.tagged:
            raise SystemExit("%s: pointer %s has no direction ([in], [out] or [in,out])" % (function.name, param.name))
        self.output = param.pointer > 0 and not param.const and param.role in ("out", "inout")
        self.text = param.type == "char" and param.pointer == 1
        self.array = param.array
        self.input = not self.output or param.role == "inout"
        # A text output sized by another argument: that argument is bounded by the buffer.
        self.size_from = None
        if self.text and self.output and param.length is not None:
            self.size_from = param.length if param.length in (p.name for p in function.params) else None

    def proto_type(self):
        return ("repeated " if self.array else "") + self.proto


def messages(function):
    """(request fields, response fields) as (proto type, name) lists."""
    if function.name in CUSTOM:
        request, response, _ = CUSTOM[function.name]
        return request, [("int32", "status")] + response
    args = [Arg(function, p) for p in function.params]
    request = [(a.proto_type(), a.name) for a in args if a.input]
    result = "double" if function.result == "double" else "int32"
    response = [(result, "status" if result == "int32" else "result")]
    if result == "double":
        response.insert(0, ("int32", "status"))
    response += [(a.proto_type(), a.name) for a in args if a.output]
    return request, response


def proto_file(base, service, functions):
    lines = ["// Generated from include/%s.h by tools/gen_proto.py; do not edit." % base,
             'syntax = "proto3";', "package %s;" % PACKAGE, ""]
    rpcs = []
    for f in functions:
        name = rpc_name(f.name)
        request, response = messages(f)
        for suffix, fields in (("Request", request), ("Response", response)):
            lines.append("message %s%s {" % (name, suffix))
            for number, (ptype, fname) in enumerate(fields, 1):
                lines.append("  %s %s = %d;" % (ptype, fname, number))
            lines.append("}")
        streaming = CUSTOM.get(f.name, (None, None, ""))[2]
        rq = ("stream " if streaming == "client" else "") + name + "Request"
        rs = ("stream " if streaming == "server" else "") + name + "Response"
        rpcs.append("  rpc %s(%s) returns (%s);" % (name, rq, rs))
    lines += ["", "service %s {" % service] + rpcs + ["}", ""]
    return "\n".join(lines)


def cpp_call(function):
    """Body of a generic handler: locals for the outputs, the call, the response."""
    args = [Arg(function, p) for p in function.params]
    body, call, after = [], [], []
    for a in args:
        get = "rq->%s()" % accessor(a.name)
        if a.name == "handle" and not a.output:
            call.append("handle")
        elif a.text and a.output:
            body.append("char %s[kTextBuffer] = {};" % a.name)
            if a.size_from:
                size = "rq->%s()" % accessor(field_name(next(p for p in function.params if p.name == a.size_from)))
                body.append("if (static_cast<long long>(%s) > static_cast<long long>(kTextBuffer)) return invalid(\"%s\");"
                            % (size, a.size_from))
            call.append(a.name)
            after.append("rs->set_%s(text_reply(%s));" % (a.name, a.name))
        elif a.text:
            body.append("if (!text_argument(%s)) return invalid(\"%s\");" % (get, a.name))
            call.append("%s.c_str()" % get)
        elif a.array:
            body.append("%s %s[%d] = {};" % (a.ctype, a.name, a.array))
            call.append(a.name)
            after.append("for (const auto v : %s) rs->add_%s(v);" % (a.name, a.name))
        elif a.output:
            # A double the driver does not write reads as NaN, as a caller's own variable does in
            # the binding, rather than as a plausible 0.
            init = get if a.input else ("std::numeric_limits<double>::quiet_NaN()" if a.ctype == "double" else "0")
            if a.input and a.ctype == "uint16_t":
                body.append("if (%s > 0xffff) return invalid(\"%s\");" % (get, a.name))
            body.append("%s %s = static_cast<%s>(%s);" % (a.ctype, a.name, a.ctype, init))
            call.append("&" + a.name)
            after.append("rs->set_%s(%s);" % (accessor(a.name), a.name))
        elif a.param.pointer:  # const scalar pointer: an input passed by address
            body.append("const %s %s = %s;" % (a.ctype, a.name, get))
            call.append("&" + a.name)
        else:
            if a.ctype == "uint16_t":
                body.append("if (%s > 0xffff) return invalid(\"%s\");" % (get, a.name))
            call.append("static_cast<%s>(%s)" % (a.ctype, get) if a.ctype == "uint16_t" else get)
    text = "%s(%s)" % (function.name, ", ".join(call))
    if function.result == "double":
        body.append("rs->set_result(%s);" % text)
    else:
        body.append("rs->set_status(%s);" % text)
    return body + after


def cpp_service(base, service, functions):
    lines = ["// Generated from include/%s.h by tools/gen_proto.py; do not edit." % base,
             "#include <limits>", "", '#include "%s.grpc.pb.h"' % base, '#include "host.hpp"',
             '#include "services.hpp"', "", "namespace vqserver {", ""] + custom_declarations([(base, service, functions)]) + [
             "", "namespace {", "",
             "class %sService final : public vqscope::rpc::%s::Service {" % (service, service),
             "public:", "    explicit %sService(Host &host) : host_(host) {}" % service, ""]
    for f in functions:
        name = rpc_name(f.name)
        streaming = CUSTOM.get(f.name, (None, None, ""))[2]
        rq = "vqscope::rpc::%sRequest" % name
        rs = "vqscope::rpc::%sResponse" % name
        if streaming == "server":
            sig, pass_on = "const %s *rq, grpc::ServerWriter<%s> *out" % (rq, rs), "rq, out"
        elif streaming == "client":
            sig, pass_on = "grpc::ServerReader<%s> *in, %s *rs" % (rq, rs), "in, rs"
        else:
            sig, pass_on = "const %s *rq, %s *rs" % (rq, rs), "rq, rs"
        lines.append("    grpc::Status %s(grpc::ServerContext *ctx, %s) override {" % (name, sig))
        if f.name in CUSTOM:
            lines += ["        return serve_%s(host_, ctx, %s);" % (f.name[len(PREFIX):], pass_on), "    }"]
            continue
        has_handle = bool(f.params) and f.params[0].name == "handle" and not f.params[0].pointer
        if has_handle:
            lines.append("        return host_.with_session(ctx, rq->handle(), [&](int handle) -> grpc::Status {")
        else:
            lines.append("        return host_.without_session(ctx, [&]() -> grpc::Status {")
        lines += ["            " + line for line in cpp_call(f)]
        lines += ["            return grpc::Status::OK;", "        });", "    }"]
    lines += ["", "private:", "    Host &host_;", "};", "", "}  // namespace", "",
              "std::unique_ptr<grpc::Service> make_%s_service(Host &host) {" % base[len("vqscope_"):],
              "    return std::make_unique<%sService>(host);" % service, "}", "",
              "}  // namespace vqserver", ""]
    return "\n".join(lines)


def custom_declarations(groups):
    lines = []
    for _, _, functions in groups:
        for f in functions:
            if f.name not in CUSTOM:
                continue
            name = rpc_name(f.name)
            streaming = CUSTOM[f.name][2]
            rq = "vqscope::rpc::%sRequest" % name
            rs = "vqscope::rpc::%sResponse" % name
            if streaming == "server":
                sig = "const %s *rq, grpc::ServerWriter<%s> *out" % (rq, rs)
            elif streaming == "client":
                sig = "grpc::ServerReader<%s> *in, %s *rs" % (rq, rs)
            else:
                sig = "const %s *rq, %s *rs" % (rq, rs)
            lines.append("grpc::Status serve_%s(Host &host, grpc::ServerContext *ctx, %s);" % (
                f.name[len(PREFIX):], sig))
    return lines


def python_index(groups):
    lines = ['"""Every remote function: its module, service, method, request fields and response',
             'fields. Generated from the public headers by tools/gen_proto.py; do not edit."""',
             "", "FUNCTIONS = {"]
    for base, service, functions in groups:
        for f in functions:
            request, response = messages(f)
            streaming = CUSTOM.get(f.name, (None, None, ""))[2]
            lines.append("    %r: (%r, %r, %r, %r, %r, %r)," % (
                f.name, base, service, rpc_name(f.name), [n for _, n in request],
                [n for _, n in response], streaming))
    lines.append("}")
    return "\n".join(lines) + "\n"


def check_arrays(function, constants):
    """Refuses a function the generic handler would serve wrongly: it passes the address of one
    variable for a scalar pointer, a buffer of kTextBuffer bytes for a text output and the
    declared array for an array argument, so an argument the description sizes otherwise (by
    another argument, the record, the queue) must be served by hand (CUSTOM)."""
    names = {p.name for p in function.params}
    text_room = 4 * constants.get("VQSCOPE_TEXT_SIZE", 256)  # kTextBuffer in server/host.hpp
    wrong = []
    for p in function.params:
        if not p.pointer or p.length is None:
            continue
        if p.type == "char":
            if p.length in names:
                continue  # bounded against the buffer by the handler
            room = constants.get(p.length) if p.length in constants else (int(p.length) if str(p.length).isdigit() else None)
            if room is None or room > text_room:
                wrong.append(p.name)
        elif not (p.array and str(p.length) == str(p.array)):
            wrong.append(p.name)
    return wrong


def groups_of(headers):
    groups = []
    constants = vqscope_api.constants(headers)
    for header in headers:
        functions, _ = vqscope_api.parse([header])
        for f in functions:
            arrays = [] if f.name in CUSTOM else check_arrays(f, constants)
            if arrays:
                raise SystemExit("%s: %s is an array the generic handler cannot size; serve it by hand (CUSTOM in %s)" % (
                    f.name, ", ".join(arrays), os.path.basename(__file__)))
        if functions:
            base, service = subsystem(header)
            groups.append((base, service, functions))
    names = [rpc_name(f.name) for _, _, fs in groups for f in fs]
    if len(names) != len(set(names)):
        raise SystemExit("two functions map to one RPC name")
    return groups


def write_if_changed(path, text):
    # Unchanged outputs keep their time stamps, so a header edit rebuilds only what it touched.
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    groups = groups_of(sorted(argv[2:]))
    if out == "--list":
        print(";".join(base for base, _, _ in groups))
        return 0
    os.makedirs(out, exist_ok=True)
    for base, service, functions in groups:
        write_if_changed(os.path.join(out, base + ".proto"), proto_file(base, service, functions))
        write_if_changed(os.path.join(out, base + "_service.cpp"), cpp_service(base, service, functions))
    registry = ["// Generated by tools/gen_proto.py; do not edit.", "#pragma once", "",
                "#include <memory>", "#include <vector>", "", "#include <grpcpp/grpcpp.h>", "",
                "namespace vqserver {", "", "class Host;", ""]
    registry += ["std::unique_ptr<grpc::Service> make_%s_service(Host &host);" % base[len("vqscope_"):]
                 for base, _, _ in groups]
    registry += ["", "// One service per header, each calling the driver through the host.",
                 "inline std::vector<std::unique_ptr<grpc::Service>> driver_services(Host &host) {",
                 "    std::vector<std::unique_ptr<grpc::Service>> out;"]
    registry += ["    out.push_back(make_%s_service(host));" % base[len("vqscope_"):] for base, _, _ in groups]
    registry += ["    return out;", "}", "",
                 "// The full names of those services (the fuzz target calls every method of them).",
                 "inline constexpr const char *kServiceNames[] = {"]
    registry += ['    "%s.%s",' % (PACKAGE, service) for _, service, _ in groups]
    registry += ["};", "", "}  // namespace vqserver", ""]
    write_if_changed(os.path.join(out, "services.hpp"), "\n".join(registry))
    custom = ["// Generated by tools/gen_proto.py; do not edit. The hand-written handlers.", "#pragma once", ""]
    # Only the messages of the services with hand-written calls: every service's headers make
    # the one unit that includes them the slowest and largest of the build.
    custom += ["#include <grpcpp/support/sync_stream.h>", "#include <grpcpp/server_context.h>", ""]
    custom += ['#include "%s.pb.h"' % base for base, _, functions in groups
               if any(f.name in CUSTOM for f in functions)]
    custom += ["", "namespace vqserver {", "", "class Host;", ""] + custom_declarations(groups)
    custom += ["", "}  // namespace vqserver", ""]
    write_if_changed(os.path.join(out, "custom.hpp"), "\n".join(custom))
    write_if_changed(os.path.join(out, "vqscope_rpc_index.py"), python_index(groups))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

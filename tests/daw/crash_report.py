# Loaded by gdb (tests/daw/run.sh runs Ardour's tool under it, in batch mode): after `run`,
# `python crash_report()` says how the tool ended. A crash prints its signal, then the crashing
# thread's frames one a line, each with the library its code lies in, then every thread's
# backtrace. A frame in the plug-in's library makes the crash the plug-in's fault.
#
#   EXITED <status>
#   CRASHED <signal> <description>
#   FRAME <n> <library or "?"> <function or "?">
#   PLUGIN_FRAMES <how many of the crashing thread's frames lie in the plug-in>
import os
import signal as signal_module

import gdb

# The library of the plug-in in both formats: "Kelvor Project.so" in its LV2 bundle and its VST3
# bundle (built as "libKelvor Project.so" elsewhere).
PLUGIN_LIBRARY = "Kelvor Project.so"

gdb.execute("set pagination off")
gdb.execute("set print thread-events off")
gdb.execute("set debuginfod enabled off")
# Ardour writes to pipes that may close; the engine's real-time signals are its own business.
gdb.execute("handle SIGPIPE nostop noprint pass")


def is_plugin(library):
    return library is not None and os.path.basename(library).endswith(PLUGIN_LIBRARY)


def crash_report():
    inferior = gdb.selected_inferior()
    if inferior.pid == 0 or not gdb.selected_thread():
        code = gdb.convenience_variable("_exitcode")
        print(f"EXITED {code if code is not None else '?'}")
        return
    # The stop's signal, as gdb names it.
    signal = gdb.convenience_variable("_siginfo")
    number = int(signal["si_signo"]) if signal is not None else -1
    try:
        name = signal_module.Signals(number).name
    except ValueError:
        name = "?"
    print(f"CRASHED {name} {number}")
    in_plugin = 0
    frame, n = gdb.newest_frame(), 0
    while frame is not None and n < 200:
        library = gdb.solib_name(frame.pc())
        function = frame.name() or "?"
        print(f"FRAME {n} {library or '?'} {function}")
        in_plugin += is_plugin(library)
        try:
            frame = frame.older()
        except gdb.error:
            break
        n += 1
    print(f"PLUGIN_FRAMES {in_plugin}")
    print("ALL THREADS")
    gdb.execute("thread apply all bt 40")

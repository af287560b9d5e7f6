# Big arrays fill the heap and are dropped; then arrays of 200 KB, eight live at a time, must fit
# in what they left (BigFree). Compared with java's serial collector at two heap limits, with
# free-memory buffering on and off.
SERIAL = ["-XX:+UseSerialGC"]

CASES = []
for _mode in ("list", "one", "rounds"):
    for _heap in ("64m", "256m"):
        if _mode == "one" and _heap == "256m":
            continue  # one 58 MB array is a full heap at 64 MB only
        for _suffix, _extra in (("", []), ("-unbuffered", ["-Dvex.gc.disable.buffering=true"])):
            CASES.append({"name": f"big-free-{_mode}-{_heap}{_suffix}", "main": "BigFree",
                          "args": [_mode], "options": [f"-Xmx{_heap}", *_extra],
                          "java_options": SERIAL})

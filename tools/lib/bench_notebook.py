"""The notebook the benchmarks measure: data.json as the app leaves it after adding and saving
each entry ("key N" : "value number N", the key list in the order they were added), and a quiet
settings.json (the figures are the output).

    python3 tools/lib/bench_notebook.py FOLDER ENTRIES [--spaced]
"""
import json
import os
import sys


def write_notebook(folder, entries, spaced=False):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    record = {"defaults": {"keys": ["sample Key"], "sample Key": "Sample Value"}}
    if entries:
        keys = {"1": "sample Key", "sample Key": "sample Key"}
        for i in range(1, entries):
            name = "key %d" % i
            keys[str(2 * i + 1)] = name
            keys[name] = name
            record[name] = "value number %d" % i
        record["keys"] = keys
    with open(os.path.join(folder, "data.json"), "w") as f:
        json.dump(record, f, separators=None if spaced else (",", ":"))
    with open(os.path.join(folder, "settings.json"), "w") as f:
        json.dump({"debugMode": False}, f)
    return folder


if __name__ == "__main__":
    write_notebook(sys.argv[1], int(sys.argv[2]), spaced="--spaced" in sys.argv[3:])

"""The reference reader of encrypted log segments, tools/read_log_segment.py, run in this
process: a test that reads many segments pays for one Python start, not one per segment.

A script under tests/ starts with:

    sys.path.insert(0, str(Path(__file__).resolve().parents[N] / "support"))
    import reference_log_reader
"""

import contextlib
import importlib.machinery
import io
import os
import types
from pathlib import Path

READER = Path(__file__).resolve().parents[2] / "tools" / "read_log_segment.py"


def load():
    """The reader's module, loaded from the tools folder."""
    loader = importlib.machinery.SourceFileLoader("read_log_segment", str(READER))
    reader = types.ModuleType(loader.name)
    reader.__file__ = str(READER)
    loader.exec_module(reader)
    return reader


def run(reader, arguments, folder=None):
    """What the reader prints (standard output, as text) and reports (standard error) for the
    command line `arguments`, and its exit status; run from inside `folder` when one is given, so
    that relative names read and print the same wherever the caller runs."""
    output = io.BytesIO()
    errors = io.StringIO()
    stdout = io.TextIOWrapper(output, encoding="utf-8")
    previous = os.getcwd()
    if folder is not None:
        os.chdir(folder)
    try:
        with contextlib.redirect_stdout(stdout), contextlib.redirect_stderr(errors):
            status = reader.main(["read_log_segment.py", *arguments])
        stdout.flush()
    finally:
        os.chdir(previous)
    return {"status": status, "output": output.getvalue().decode("utf-8"),
            "errors": errors.getvalue()}

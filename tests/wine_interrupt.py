"""wine_interrupt.py WINE TOOL: runs the Windows TOOL under WINE on a
pseudo-terminal (its console), types a line, waits until the tool has written
it back (so it is running and waiting for more input), types Ctrl-C and
expects the tool to end with status 1. Ctrl-Break cannot be raised under wine.

wine_interrupt.py WINE TOOL --output=FILE ARG...: runs TOOL ARG... -o FILE
instead, types a line, waits until FILE.part has been made, types Ctrl-C,
and expects status 1 with neither FILE nor FILE.part left.
"""
import os
import pty
import select
import sys
import time

wine, tool = sys.argv[1], sys.argv[2]
output = None
arguments = []
if len(sys.argv) > 3 and sys.argv[3].startswith("--output="):
    output = sys.argv[3][len("--output="):]
    arguments = sys.argv[4:] + ["-o", output]
    for left in (output, output + ".part"):
        if os.path.exists(left):
            os.remove(left)
pid, fd = pty.fork()
if pid == 0:
    os.environ["WINEDEBUG"] = "-all"
    os.execvp(wine, [wine, tool] + arguments)

seen = b""
sent_ctrl_c = False
deadline = time.monotonic() + 120  # a guard against a hang, not a measure
os.write(fd, b"PING\r")
while time.monotonic() < deadline:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)
        if not sent_ctrl_c:
            sys.exit(f"the tool ended before Ctrl-C, status {code}")
        if code != 1:
            sys.exit(f"status {code} after Ctrl-C, expected 1")
        if output is not None:
            for left in (output, output + ".part"):
                if os.path.exists(left):
                    sys.exit(f"{left} is left after Ctrl-C")
        sys.exit(0)
    ready, _, _ = select.select([fd], [], [], 0.2)
    if ready:
        try:
            seen += os.read(fd, 4096)
        except OSError:
            pass
    # The line typed is echoed once by the console and written once by the
    # tool; a tool writing a file has made its .part.
    started = os.path.exists(output + ".part") if output is not None else seen.count(b"PING") >= 2
    if not sent_ctrl_c and started:
        os.write(fd, b"\x03")
        sent_ctrl_c = True
os.kill(pid, 9)
sys.exit(f"no end within the guard; Ctrl-C sent: {sent_ctrl_c}; seen {seen[-200:]!r}")

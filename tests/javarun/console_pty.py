"""Runs ConsoleSession on java and on qrun in a pseudo-terminal, types a password and a line,
and requires the same screen from both: the password not echoed, the line echoed (echo back
on), and the program's own output.

    console_pty.py QRUN JAVA CLASSES
"""
import os
import pty
import select
import sys
import time


def session(argv):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(argv[0], argv)
    screen = b""

    def read_until(marker, limit):
        nonlocal screen
        end = time.time() + limit
        while marker not in screen and time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    screen += os.read(fd, 4096)
                except OSError:
                    return

    read_until(b"pw?: ", 60)
    os.write(fd, b"secret\n")
    read_until(b"line: ", 30)
    os.write(fd, b"visible\n")
    read_until(b"writer ok", 30)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return screen.decode("utf-8", "replace"), status


def main():
    qrun, java, classes = sys.argv[1:4]
    expected, java_status = session([java, "-cp", classes, "ConsoleSession"])
    got, qrun_status = session([qrun, "-cp", classes, "ConsoleSession"])
    print("java:", repr(expected))
    print("qrun:", repr(got))
    if "secret" in expected or "visible" not in expected:
        print("java's session is not the expected one")
        return 1
    if got != expected or qrun_status != java_status:
        print("qrun's terminal session differs from java's")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

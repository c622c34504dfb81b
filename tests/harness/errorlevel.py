"""The exit code of a DOS program, as a batch file sees it.

DOSBox itself ends with 0 whatever its programs returned, and a batch file
can only test IF ERRORLEVEL n, which holds for every code of n or more. The
batch file of batch() runs a rising chain of such tests, so that the last
one that holds leaves the exact code; CALL it after the program with the
file to write the code to:

    QUORLIX.COM POLL c 1:2/3 > D:\\OUT.TXT
    CALL D:\\CODE.BAT D:\\CODE.TXT
"""


def batch():
    """The batch file that writes ERRORLEVEL to the file named by its first
    argument, as a decimal number and CR LF."""
    lines = [b"@ECHO OFF", b"SET Q=none"]
    lines += [b"IF ERRORLEVEL %d SET Q=%d" % (n, n) for n in range(256)]
    lines.append(b"ECHO %Q%>%1")
    return b"\r\n".join(lines) + b"\r\n"


def read(path):
    """The code the batch file wrote to path; None when it wrote none."""
    try:
        with open(path, "rb") as f:
            text = f.read().strip()
    except FileNotFoundError:
        return None
    return int(text) if text.isdigit() else None

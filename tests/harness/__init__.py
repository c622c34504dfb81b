"""The harness of the Python tests: what every end-to-end, back-end, fault,
mailer and archive test shares.

    harness.texts        what the programs write, byte for byte
                         (tests/cases/messages.txt)
    harness.dosbox       DOS programs under DOSBox, many runs per session
    harness.errorlevel   a DOS program's exact exit code from a batch file
    harness.terminal     runs on a pseudo-terminal, one or many at once
    harness.standin      the stand-in's drives and DOS attributes
    harness.tree         snapshots of a folder, to see what a run changed
    harness.tables       the case tables of tests/cases/
    harness.rows         the format of those tables
    harness.poll_cases   the end-to-end table of every program, per port
    harness.guide        the user's guide and the batch files it shows
    harness.built        the programs the build gives, scratch and case
                         folders

CTest puts the folder above this package on PYTHONPATH for every Python
test; the modules never change the search path.
"""

// The run: banner, command line, address, configuration, poll file.
#ifndef QUORLIX_CORE_DRIVER_H
#define QUORLIX_CORE_DRIVER_H

// argv[0] names the program file; its directory holds QUORLIX.CTL. A null
// argv[0] (the file cannot be named) reads no configuration: exit 1.
// Returns 0 when the poll file was created or already there; every failure
// ends the process through exitProgram instead, and so does the answer to
// --help or --version where the port gives one (port::helpAndVersion).
int quorlixMain(int argc, char** argv);

#endif

// Splitting a command line into words, shared by the DOS and OS/2 startups.
#ifndef QUORLIX_PLATFORM_ARGS_H
#define QUORLIX_PLATFORM_ARGS_H

// Splits text in place on blanks and TABs (quotes are ordinary characters)
// and stores the words into words[first..]; at most maxWords in all are
// stored, further words are dropped. Returns the number of entries of words
// now in use (first plus the words stored). text must be NUL-terminated.
int splitArguments(char* text, char** words, int first, int maxWords);

#endif

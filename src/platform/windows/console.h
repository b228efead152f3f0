// What the Windows programs do at their start: the command line as UTF-8, and the console
// they were started from.
#pragma once

namespace windows_console {

// Replaces argc and argv with the command line as Windows holds it (UTF-16), converted to
// UTF-8, so that any name a user types or drops onto the program arrives whole.
void utf8_arguments(int *argc, char ***argv);

// For a console program: standard input in binary mode (bytes as sent, CR LF untouched),
// UTF-8 on a console the program writes to (its code page put back at the end), and
// Ctrl+C, Ctrl+Break or closing the console ending the program with status 130.
void start_console_program();

// For the window program, which has no console of its own, for standard output and error
// where they go nowhere: started from a console, they go to that console, and Ctrl+C or
// Ctrl+Break there calls on_break (from another thread); started from Explorer, what they
// say is shown in a message box when the program ends.
void attach_parent_console(void (*on_break)());

} // namespace windows_console

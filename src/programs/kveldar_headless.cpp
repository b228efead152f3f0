// kveldar-headless: the program with keys from standard input and its screens written as
// PNG files in the current directory.
#include "main/sequence.h"
#include "platform/headless/headless.h"

int main() {
    const int status = sequence::run();
    headless::write_screen_if_changed();
    return status;
}

// The web page's program: the core on the page's canvas, keyboard and in-memory files.
#include "main/sequence.h"
#include "platform/backend.h"

int main() {
    platform::backend::start();
    const int status = sequence::run();
    // The refusal drawn on the canvas goes to the page's status line too, as text.
    platform::backend::end(status, sequence::refusal_text(sequence::failure.status));
    return 0;
}

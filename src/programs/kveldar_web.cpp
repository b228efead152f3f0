// The web page's program: the core on the page's canvas, keyboard and in-memory files.
#include "main/sequence.h"
#include "platform/web/web.h"

int main() {
    const int status = sequence::run();
    // The refusal drawn on the canvas goes to the page's status line too, as text.
    web::end(status, sequence::refusal_text(sequence::failure.status));
    return 0;
}

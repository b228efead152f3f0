// The web page's program: the core on the page's canvas, keyboard and in-memory files.
#include "main/sequence.h"
#include "platform/web/web.h"

int main() {
    web::end(sequence::run());
    return 0;
}

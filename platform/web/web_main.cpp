// The show in a web page: started by page.js once the page's clock (and,
// in real time, its sound) is ready.
#include "driver/demo.h"

void web_setup();

int main(int argc, char** argv) {
    web_setup();
    return demo_main(argc, argv);
}

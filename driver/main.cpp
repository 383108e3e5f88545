// demo's entry point: the program on the desktop host.
#include "driver/demo.h"

int main(int argc, char** argv) { return demo_main(argc, argv); }

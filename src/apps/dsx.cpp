// dsx: disassembles a DOS executable into an assembler listing.
#include "dsx/main.h"

int main(int argc, char** argv) { return dsx::dsx_main(argc, argv); }

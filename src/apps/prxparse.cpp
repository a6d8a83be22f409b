// prxparse: turns a dsx ".ASM" listing into the ".COD" and ".GLB" files and
// the data section of the C file.
#include "prxparse/prxparse.h"

int main(int argc, char** argv) { return prx::prx_main(argc, argv); }

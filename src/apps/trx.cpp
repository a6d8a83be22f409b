// trx: appends the procedures of a program, rewritten as pseudo-C, to the C
// file that prxparse began.
#include "trx/trxmain.h"

int main(int argc, char** argv) { return trx::trx_main(argc, argv); }

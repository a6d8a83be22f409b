// kvshell: the full-screen front end that runs dsx, prxparse and trx.
#include "kvshell/kvshell.h"

int main(int argc, char** argv) { return kvshell::kvshell_main(argc, argv); }

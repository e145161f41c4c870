#include "src/lib/run_app.hpp"

// The program's entry: only parses the mode and runs the application.
int main(int argc, char** argv) { return velmora::run_app(velmora::parse_run_options(argc, argv)); }

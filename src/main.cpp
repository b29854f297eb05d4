#include "shell/product_wiring.hpp"

int main(int argc, char** argv) { return qn::startup::start_installer(argc, argv, qn::shell::product_wiring()); }

#include "app/run_app.hpp"

int main() { return kelvorin::app::run_app(); }

#include "app/run.hpp"

int main() { return vantrel::run(); }
